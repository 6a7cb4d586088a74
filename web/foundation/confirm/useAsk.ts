import { useCallback, useContext } from 'react';
import { ConfirmContext } from './confirmContext';
import type { ConfirmOptions } from './confirmRequest';

/** The shared confirmation question; outside its provider the window's own question serves. */
export function useAsk(): (question: ConfirmOptions) => Promise<boolean> {
  const service = useContext(ConfirmContext);
  return useCallback(
    async (question) => (service ? service.confirm(question) : window.confirm([question.title, question.message].filter(Boolean).join('\n\n'))),
    [service],
  );
}
