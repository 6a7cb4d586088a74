// @vitest-environment node
import { describe, expectTypeOf, it } from 'vitest';

// Checked by the type checker: a direct call must be awaited before its answer is tested.
describe('window.confirm', () => {
  it('answers a promise that callers have to await', () => {
    // Never called: only the type of the call matters (jsdom has no dialogs).
    const askWindow = () => window.confirm('Delete this tour?');
    const askGlobal = () => confirm('Delete this tour?');
    expectTypeOf(askWindow).returns.toEqualTypeOf<Promise<boolean>>();
    expectTypeOf(askGlobal).returns.toEqualTypeOf<Promise<boolean>>();
    const unawaited = () => {
      // @ts-expect-error a promise is always truthy: testing it unawaited would read "Cancel" as "OK"
      if (window.confirm('Delete this tour?')) return 'deleted';
      return 'kept';
    };
    const awaited = async () => ((await window.confirm('Delete this tour?')) ? 'deleted' : 'kept');
    expectTypeOf(unawaited).toBeFunction();
    expectTypeOf(awaited).returns.resolves.toEqualTypeOf<'deleted' | 'kept'>();
  });
});
