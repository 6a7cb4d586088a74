// The texts around a refused record: the lines that say what waits behind it, and the question before discarding
// it. Shared by the record's own page, the queue's popover and the badge's details.
import type { RefusedRecord } from '../../store/sync/refusals';
import { lowerFirst } from '../../store/sync/refusalTexts';
import { plur } from './plural';

/** "Waiting for it: tour "Spring run", show date Jul 1, 2027" (or null when nothing waits). */
export function waitingLine(refusal: Pick<RefusedRecord, 'waiting'>): string | null {
  const { waiting } = refusal;
  if (waiting.length === 0) return null;
  return plur(waiting.length, 'record') + ' waiting for it: ' + waiting.map((record) => record.label).join(', ');
}

/** The question before giving the record up, naming what goes with it. */
export function discardQuestion(refusal: Pick<RefusedRecord, 'title' | 'operation' | 'waiting'>): string {
  if (refusal.operation !== 'create') {
    return 'Discard the unsent changes of ' + lowerFirst(refusal.title) + '? The server\'s version comes back at the next synchronisation.';
  }
  const along = refusal.waiting.length > 0 ? ' and the ' + plur(refusal.waiting.length, 'record') + ' waiting for it' : '';
  return 'Discard ' + lowerFirst(refusal.title) + along + '? ' + (along ? 'They were' : 'It was') + ' never sent and will be removed from this device.';
}

/** The lines of the badge's details for one refused record. */
export function refusalDetailLines(refusal: RefusedRecord): string[] {
  const waiting = waitingLine(refusal);
  return [
    '• ' + refusal.table + ' (' + refusal.operation + ') — ' + refusal.title + ': ' + refusal.reason + '.',
    ...(waiting ? ['   ' + waiting + '.'] : []),
    '   ' + refusal.fix,
  ];
}
