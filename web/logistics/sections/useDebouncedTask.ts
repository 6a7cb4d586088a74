// Runs a task a pause after the last change of its inputs. A further change cancels the pending run and marks
// a running one as stale (`isCurrent` turns false), so its answer can be dropped.
import { useEffect, useRef, type DependencyList } from 'react';

/**
 * @param task   the work; it should check `isCurrent()` before using what it awaited
 * @param inputs the values whose change (re)starts the pause; the first render does not count as a change
 * @param delayMs the pause
 */
export function useDebouncedTask(task: (isCurrent: () => boolean) => unknown, inputs: DependencyList, delayMs: number): void {
  const latest = useRef(task);
  latest.current = task;
  const previous = useRef(inputs);
  useEffect(() => {
    const changed = inputs.some((value, index) => !Object.is(value, previous.current[index]));
    previous.current = inputs;
    if (!changed) return undefined;
    let current = true;
    const timer = setTimeout(() => void latest.current(() => current), delayMs);
    return () => {
      current = false;
      clearTimeout(timer);
    };
    // The inputs are the dependencies by design.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, inputs);
}
