// One device's network as the chaos run controls it: cut (no request leaves), or arranged to lose the answer
// of one coming request (the backend did the work, the device never hears of it).

export interface DeviceNetwork {
  cut: boolean;
  /** The answer of the n-th request from now is lost (0: none). */
  loseAnswerIn: number;
}

export const NETWORK_FAILURE = 'Failed to fetch';

export function deviceFetch(network: DeviceNetwork): typeof fetch {
  return async (input, init) => {
    if (network.cut) throw new TypeError(NETWORK_FAILURE);
    const response = await fetch(input, init);
    if (network.loseAnswerIn > 0) {
      network.loseAnswerIn -= 1;
      if (network.loseAnswerIn === 0) {
        await response.arrayBuffer().catch(() => undefined);
        throw new TypeError(NETWORK_FAILURE);
      }
    }
    return response;
  };
}
