// A stand-in for the shell's SQL service, for tests in Node: it drives the `sqlite3` command-line program over
// a pipe against a real database file. Values are bound as parameters through the program's parameter table
// (text hex-encoded, so no value is ever read as SQL); `execute` answers [rowsAffected, lastInsertId] and
// `select` answers row objects, as the service does.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import path from 'node:path';
import type { BatchRowResult, BatchStatement, SqlService, SqlValue } from '../adapters/sqlService';

const ERROR_LINE = /^(Parse error|Runtime error|Error)\b.*?:\s?(.*)$/;

interface Pending {
  sentinel: string;
  resolve: (output: string) => void;
}

/** Scripts sent to any connection whose output has not come back yet (the chaos run waits for none left). */
let scriptsInFlight = 0;

export function sqliteScriptsInFlight(): number {
  return scriptsInFlight;
}

class CliConnection {
  private readonly child: ChildProcessWithoutNullStreams;
  private buffer = '';
  private pending: Pending | null = null;
  private chain: Promise<unknown> = Promise.resolve();
  private counter = 0;
  /** Quit or gone: later scripts are refused, as a closed connection of the shell's service refuses them. */
  private closed = false;

  constructor(file: string) {
    this.child = spawn('sh', ['-c', 'exec sqlite3 "$0" 2>&1', file]);
    this.child.stdout.setEncoding('utf8');
    this.child.stdout.on('data', (chunk: string) => this.receive(chunk));
    this.child.on('exit', () => {
      this.closed = true;
      // Its script will never answer: it no longer counts as on its way.
      if (this.pending) scriptsInFlight -= 1;
      this.pending = null;
    });
    this.child.stdin.write('.mode json\n.parameter init\n');
  }

  private receive(chunk: string): void {
    this.buffer += chunk;
    const pending = this.pending;
    if (!pending) return;
    const marker = `${pending.sentinel}\n`;
    const at = this.buffer.indexOf(marker);
    if (at < 0) return;
    const output = this.buffer.slice(0, at);
    this.buffer = this.buffer.slice(at + marker.length);
    this.pending = null;
    pending.resolve(output);
  }

  /** Sends a script and answers everything it printed, one script at a time. */
  run(script: string): Promise<string> {
    const next = this.chain.then(
      () =>
        new Promise<string>((resolve, reject) => {
          if (this.closed) {
            reject(new Error('database connection is closed'));
            return;
          }
          const sentinel = `__TVN_END_${++this.counter}__`;
          scriptsInFlight += 1;
          this.pending = {
            sentinel,
            resolve: (output) => {
              scriptsInFlight -= 1;
              resolve(output);
            },
          };
          this.child.stdin.write(`${script}\n.print ${sentinel}\n`);
        }),
    );
    this.chain = next.catch(() => undefined);
    return next;
  }

  close(): Promise<void> {
    return new Promise((resolve) => {
      if (this.child.exitCode !== null || this.child.signalCode !== null) return resolve();
      this.child.on('exit', () => resolve());
      if (this.closed) return;
      this.closed = true;
      this.child.stdin.end('.quit\n');
    });
  }
}

function literal(value: SqlValue | boolean | undefined): string {
  if (value === null || value === undefined) return 'NULL';
  if (typeof value === 'boolean') return value ? '1' : '0';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : 'NULL';
  return `CAST(X'${Buffer.from(String(value), 'utf8').toString('hex')}' AS TEXT)`;
}

function bindScript(values: SqlValue[]): string {
  const lines = ['.parameter clear', '.parameter init'];
  values.forEach((value, index) => {
    lines.push(`INSERT INTO temp.sqlite_parameters(key, value) VALUES ('?${index + 1}', ${literal(value)});`);
  });
  return lines.join('\n');
}

function statement(query: string): string {
  return query.trim().endsWith(';') ? query.trim() : `${query.trim()};`;
}

/** A statement the program could not prepare (its "Parse error"), as opposed to one that failed running. */
class PrepareError extends Error {}

/** Splits printed output into error text (when any) and parsed JSON rows. */
function parseOutput(output: string): { error: Error | null; rows: Record<string, unknown>[] } {
  const errors: string[] = [];
  const json: string[] = [];
  let unprepared = false;
  for (const line of output.split('\n')) {
    const match = ERROR_LINE.exec(line);
    if (match) {
      errors.push(match[2] || line);
      unprepared ||= match[1] === 'Parse error';
    } else if (line.trim()) json.push(line);
  }
  if (errors.length > 0) return { error: unprepared ? new PrepareError(errors.join('\n')) : new Error(errors.join('\n')), rows: [] };
  const text = json.join('\n').trim();
  if (!text) return { error: null, rows: [] };
  // Several result sets (e.g. a PRAGMA's answer) print one array each; the last one is the statement's.
  const arrays = text.split(/\]\n\[/);
  const last = arrays.length > 1 ? `[${arrays[arrays.length - 1]}` : arrays[0];
  return { error: null, rows: JSON.parse(last) as Record<string, unknown>[] };
}

export class SqliteCliService implements SqlService {
  private readonly connections = new Map<string, CliConnection>();
  /** Statements matching this fail once with "database is locked", to exercise the busy retry. */
  failNextMatching: RegExp | null = null;
  readonly executed: string[] = [];

  constructor(private readonly directory: string) {}

  private connection(db: string): CliConnection {
    const connection = this.connections.get(db);
    if (!connection) throw new Error(`database ${db} not loaded`);
    return connection;
  }

  load(db: string): Promise<string> {
    if (!db.startsWith('sqlite:')) return Promise.reject(new Error(`invalid database name ${db}`));
    if (!this.connections.has(db)) {
      this.connections.set(db, new CliConnection(path.join(this.directory, db.slice('sqlite:'.length))));
    }
    return Promise.resolve(db);
  }

  async execute(db: string, query: string, values: SqlValue[]): Promise<[number, number]> {
    this.executed.push(query);
    if (this.failNextMatching?.test(query)) {
      this.failNextMatching = null;
      throw new Error('database is locked (code 5 SQLITE_BUSY)');
    }
    const output = await this.connection(db).run(
      `${bindScript(values)}\n${statement(query)}\n.print __TVN_MID__\nSELECT changes() AS c, last_insert_rowid() AS r;`,
    );
    const [own, counts] = output.split('__TVN_MID__\n');
    const result = parseOutput(own);
    if (result.error) throw result.error;
    const [row] = parseOutput(counts ?? '').rows;
    return [Number(row?.c ?? 0), Number(row?.r ?? 0)];
  }

  async select<T = Record<string, unknown>>(db: string, query: string, values: SqlValue[]): Promise<T[]> {
    const output = await this.connection(db).run(`${bindScript(values)}\n${statement(query)}`);
    const result = parseOutput(output);
    if (result.error) throw result.error;
    return result.rows as T[];
  }

  /** As the service does it: one transaction; a row that fails alone answers its error, a busy batch writes nothing. */
  async executeBatch(db: string, statements: BatchStatement[]): Promise<BatchRowResult[][]> {
    const busy = this.failNextMatching;
    if (busy && statements.some((statement) => busy.test(statement.query))) {
      this.failNextMatching = null;
      throw new Error('database is locked (code 5 SQLITE_BUSY)');
    }
    await this.execute(db, 'BEGIN IMMEDIATE', []);
    try {
      const answer: BatchRowResult[][] = [];
      for (const statement of statements) {
        const results: BatchRowResult[] = [];
        for (const row of statement.rows) {
          try {
            results.push(await this.execute(db, statement.query, row));
          } catch (error) {
            // A statement that does not prepare fails the whole batch, as in the service.
            if (error instanceof PrepareError) throw error;
            results.push(error instanceof Error ? error.message : String(error));
          }
        }
        answer.push(results);
      }
      await this.execute(db, 'COMMIT', []);
      return answer;
    } catch (error) {
      await this.execute(db, 'ROLLBACK', []).catch(() => undefined);
      throw error;
    }
  }

  async close(db?: string): Promise<void> {
    const names = db ? [db] : [...this.connections.keys()];
    for (const name of names) {
      const connection = this.connections.get(name);
      this.connections.delete(name);
      await connection?.close();
    }
  }
}
