// What the users of the chaos run saw saved, and the checks at the end: every saved value is on the server,
// or was knowingly replaced (by an edit made on top of it, or a conflict choice), or its record was deleted,
// or a conflict about it was shown on its device, or its record stays on its device, refused by the backend
// (with the records that depend on it). Edits of records deleted elsewhere must have been reported.

type Row = Record<string, unknown>;

export interface SavedValue {
  step: number;
  device: string;
  table: string;
  id: string;
  field: string;
  value: unknown;
  /** The value the device showed before this edit (undefined for a create). */
  replaced: unknown;
}

const key = (table: string, id: string) => table + '/' + id;

export class ChaosLedger {
  readonly saved: SavedValue[] = [];
  readonly deleted = new Set<string>();
  /**
   * Deleted records a device still had a create of queued (its first send reached the backend, the answer was
   * lost) when the backend pruned their deletions from its log: the backend can no longer tell the replayed
   * create from a new record, and the record may come back (then on every device alike).
   */
  readonly mayComeBack = new Set<string>();
  /**
   * Show dates of a deleted tour whose create a device still had queued (sent, the answer lost): the backend
   * refuses that create when it is sent again (the tour is gone), and the device may keep it, refused, for its
   * user to discard. Record → that device.
   */
  readonly mayBeRefused = new Map<string, string>();
  /** device → records it was shown a conflict about, with the step. */
  readonly conflictsShown: Array<{ device: string; table: string; id: string; step: number }> = [];

  /** Records the backend is expected to refuse, kept on their device: key → the device and the refused root. */
  readonly refused = new Map<string, { device: string; root: string }>();
  /** Edits whose record was deleted elsewhere meanwhile: the device must report them, not drop them silently. */
  readonly mustReport: Array<{ device: string; table: string; id: string }> = [];

  /** Edits the user gave up after the backend refused them (`table/id` → the values given up). */
  readonly discarded = new Map<string, Set<unknown>>();

  /** The user gave up refused records (a create refused, and what waited behind it): their values are knowingly gone. */
  discardRefused(device: string): string[] {
    const given: string[] = [];
    for (const [record, refusal] of [...this.refused]) {
      if (refusal.device !== device) continue;
      this.refused.delete(record);
      given.push(record);
      for (const saved of this.saved) if (key(saved.table, saved.id) === record) this.discard(saved.table, saved.id, saved.value);
    }
    return given;
  }

  /** The user discarded a refused edit: its value is knowingly gone. */
  discard(table: string, id: string, value: unknown): void {
    const values = this.discarded.get(key(table, id)) ?? new Set();
    values.add(value);
    this.discarded.set(key(table, id), values);
  }

  expectRefused(device: string, table: string, id: string, root = key(table, id)): void {
    this.refused.set(key(table, id), { device, root });
  }

  /** The user renamed a refused record and sent it again: it and its dependents must now reach the server. */
  resend(root: string): void {
    for (const [record, refusal] of this.refused) if (refusal.root === root) this.refused.delete(record);
  }

  isRefused(table: string, id: string): boolean {
    return this.refused.has(key(table, id));
  }

  save(value: SavedValue): void {
    this.saved.push(value);
  }

  markDeleted(table: string, id: string): void {
    this.deleted.add(key(table, id));
  }

  conflictShown(device: string, table: string, id: string, step: number): void {
    this.conflictsShown.push({ device, table, id, step });
  }

  /** Whether one more of the table's records may go while the deleted ones stay no more than the live ones. */
  mayDeleteAnother(table: string): boolean {
    const made = new Set(this.saved.filter((saved) => saved.table === table).map((saved) => key(saved.table, saved.id)));
    const deleted = [...made].filter((record) => this.deleted.has(record)).length;
    return deleted + 1 <= made.size - deleted - 1;
  }

  /** Whether a deleted record on the server now is as it should be (see mayComeBack). */
  cameBackAllowed(record: string): boolean {
    return this.mayComeBack.has(record);
  }

  isDeleted(table: string, id: string): boolean {
    return this.deleted.has(key(table, id));
  }

  /** Saved values that are nowhere: not on the server, not knowingly replaced, not surfaced as a conflict. */
  lost(server: Map<string, Row>): SavedValue[] {
    return this.saved.filter((saved) => {
      if (this.isDeleted(saved.table, saved.id)) return false;
      if (this.discarded.get(key(saved.table, saved.id))?.has(saved.value)) return false;
      // Kept on the device that made it, refused: the check at the end makes sure it is there.
      if (this.refused.get(key(saved.table, saved.id))?.device === saved.device) return false;
      const row = server.get(key(saved.table, saved.id));
      if (row && row[saved.field] === saved.value) return false;
      // A later edit made on top of it, or made at the same time on the same database (in another tab of
      // the browser: the last write wins, as in one tab).
      const replacedKnowingly = this.saved.some(
        (later) =>
          later.step > saved.step &&
          later.table === saved.table &&
          later.id === saved.id &&
          later.field === saved.field &&
          (later.replaced === saved.value || (later.device === saved.device && later.replaced !== undefined && Math.floor(later.step) === Math.floor(saved.step))),
      );
      if (replacedKnowingly) return false;
      return !this.conflictsShown.some(
        (shown) => shown.device === saved.device && shown.table === saved.table && shown.id === saved.id && shown.step >= saved.step,
      );
    });
  }
}

export { key as recordKey };
