// The morning-of-show digest switch: written straight to the signed-in user's profiles row.
import { supabase } from '../../backend/client';

export async function saveMorningDigest(userId: string, enabled: boolean): Promise<void> {
  const { error } = await supabase.from('profiles').update({ morning_digest_enabled: enabled }).eq('id', userId);
  if (error) throw new Error(error.message);
}
