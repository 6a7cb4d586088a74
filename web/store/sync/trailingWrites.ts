// The full synchronisation writes a table's last page while the next table is asked for. Those writes are
// kept here until one of the run's own steps needs them landed: the next table's last page, the image cache
// (which reads the saved records), the end of the run or its failure. Reads made by pages meanwhile do not
// wait for them, as they do not wait for any other page of the run.

export class TrailingWrites {
  private writes: Array<Promise<unknown>> = [];

  /** A write left to finish in the background. */
  keep(write: Promise<unknown>): void {
    this.writes.push(write);
  }

  /** Settles once every write kept so far (and any kept meanwhile) has finished, failed or not. */
  async settle(): Promise<void> {
    while (this.writes.length > 0) await Promise.allSettled(this.writes.splice(0));
  }
}
