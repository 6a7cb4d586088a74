// The morning-of-show digest switch: a field of the signed-in user's profiles row, written through the entity
// interface (offline it waits in the queue; a refusal comes back as the backend's reason).
import { appClient } from '../../app/wiring/appClient';

export async function saveMorningDigest(userId: string, enabled: boolean): Promise<void> {
  await appClient.entities.User.update(userId, { morning_digest_enabled: enabled });
}
