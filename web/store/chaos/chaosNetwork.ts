// The chaos run's network. It carries one request at a time, whole (the answer read to its end), in the order
// the requests are made, so that the order of the backend's work never depends on which answer comes back
// first. Each device's own line can be cut (no request leaves), or arranged to lose the answer of one coming
// request (the backend did the work, the device never hears of it).
import { WriteLock } from '../adapters/writeLock';

export interface DeviceNetwork {
  cut: boolean;
  /** The answer of the n-th request from now is lost (0: none). */
  loseAnswerIn: number;
}

export const NETWORK_FAILURE = 'Failed to fetch';

/** Statuses whose answer has no body. */
const WITHOUT_BODY = new Set([101, 204, 205, 304]);

export class ChaosNetwork {
  private readonly line = new WriteLock();
  /** Requests carried so far. */
  requests = 0;

  /** The fetch of a device on this network (`device` null: the run's own, never cut). */
  fetchFor(device: DeviceNetwork | null): typeof fetch {
    return (input, init) => {
      if (device?.cut) return Promise.reject(new TypeError(NETWORK_FAILURE));
      return this.line.run(async () => {
        if (device?.cut) throw new TypeError(NETWORK_FAILURE);
        this.requests += 1;
        const response = await fetch(input, init);
        const body = await response.arrayBuffer();
        if (device && device.loseAnswerIn > 0) {
          device.loseAnswerIn -= 1;
          if (device.loseAnswerIn === 0) throw new TypeError(NETWORK_FAILURE);
        }
        return new Response(WITHOUT_BODY.has(response.status) ? null : body, {
          status: response.status,
          statusText: response.statusText,
          headers: response.headers,
        });
      });
    };
  }
}
