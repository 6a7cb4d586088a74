// The native SQL service ("plugin:sql|load/execute/select/close") as the SQLite adapter sees it. Kept as a
// small interface so tests can run the adapter against a real SQLite file outside the desktop shell.
import { encodeSqlBatch, sql, type SqlBatchRowResult, type SqlBatchStatement } from '../../foundation/native/desktopShell';

export type SqlValue = string | number | null;
export type BatchStatement = SqlBatchStatement;
export type BatchRowResult = SqlBatchRowResult;

export interface SqlService {
  /** Opens (or creates) the database and answers the name later calls pass as `db`. */
  load(db: string): Promise<string>;
  /** One statement with positional "?" placeholders; answers [rowsAffected, lastInsertId]. */
  execute(db: string, query: string, values: SqlValue[]): Promise<[number, number]>;
  /** One SELECT; answers the rows as objects keyed by column name. */
  select<T = Record<string, unknown>>(db: string, query: string, values: SqlValue[]): Promise<T[]>;
  close(db?: string): Promise<void>;
  /**
   * Bulk writes: each statement prepared once and run once per row of values, all in one transaction. Answers,
   * per statement, per row [rowsAffected, lastInsertId] or the error text of a row that failed alone; a failure
   * of the whole batch (busy, a statement that does not prepare) writes nothing and rejects.
   */
  executeBatch(db: string, statements: BatchStatement[], encoded?: Uint8Array): Promise<BatchRowResult[][]>;
  /**
   * The batch encoded for sending, so a caller can do that work while an earlier batch is written; passed on as
   * `encoded` with the same statements. Absent where there is nothing to encode.
   */
  encodeBatch?(db: string, statements: BatchStatement[]): Uint8Array;
}

/** The SQL service of the desktop shell. */
export const nativeSqlService: SqlService = {
  load: (db) => sql.load(db),
  async execute(db, query, values) {
    const { rowsAffected, lastInsertId } = await sql.execute(db, query, values);
    return [rowsAffected, lastInsertId];
  },
  select: <T>(db: string, query: string, values: SqlValue[]) => sql.select<T>(db, query, values),
  async close(db) {
    await sql.close(db);
  },
  executeBatch: (db, statements, encoded) => sql.executeBatch(db, statements, encoded),
  encodeBatch: encodeSqlBatch,
};
