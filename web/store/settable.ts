// A module-wide set of collaborators that start-up wires once and tests replace: the current value, a partial
// change, and a way back to the defaults.

export interface Settable<T extends object> {
  current: () => T;
  configure: (changes: Partial<T>) => void;
  reset: () => void;
}

export function settable<T extends object>(defaults: T): Settable<T> {
  let value: T = { ...defaults };
  return {
    current: () => value,
    configure: (changes) => {
      value = { ...value, ...changes };
    },
    reset: () => {
      value = { ...defaults };
    },
  };
}
