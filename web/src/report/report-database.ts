// The page's one connection to the report database, through the host's SQL service.
import { Log } from "../foundation/log";
import { Util } from "../foundation/util";
import { HostSql, type JsonValue } from "../host";

export const DatabaseConstants = {
  DB_NAME: "sqlite:vardeko.db",
  /** The mail count the charts use for a row whose count is no whole number. */
  N_MAIL_COUNT_UNKNOWN: 0,
} as const;

export interface InsertResult {
  lastId: number;
  nRows: number;
}

export class ReportDatabase {
  private static _instance: ReportDatabase | undefined;
  private static _opening: Promise<ReportDatabase> | undefined;

  private constructor(private readonly _db: string) {}

  /** The one instance; the first call opens the database, and a failed open is tried again at the next call. */
  static obj(): Promise<ReportDatabase> {
    if (ReportDatabase._instance) return Promise.resolve(ReportDatabase._instance);
    ReportDatabase._opening ??= ReportDatabase.open();
    return ReportDatabase._opening;
  }

  private static async open(): Promise<ReportDatabase> {
    try {
      const instance = new ReportDatabase(await HostSql.open(DatabaseConstants.DB_NAME));
      ReportDatabase._instance = instance;
      return instance;
    } finally {
      ReportDatabase._opening = undefined;
    }
  }

  select<T = Record<string, JsonValue>>(query: string, values: JsonValue[]): Promise<T[]> {
    return HostSql.select<T>(this._db, query, values);
  }

  async insert(query: string, values: JsonValue[]): Promise<InsertResult> {
    const { lastInsertId, rowsAffected } = await HostSql.execute(this._db, query, values);
    return { lastId: lastInsertId, nRows: rowsAffected };
  }

  /**
   * Runs the step between "BEGIN" and "COMMIT"; gives "" when all was committed, else the first
   * failure's text after a "ROLLBACK". The page runs one import at a time, so no other transaction
   * can begin on the connection meanwhile.
   */
  async transaction(step: () => Promise<void>): Promise<string> {
    try {
      await HostSql.execute(this._db, "BEGIN");
      await step();
      await HostSql.execute(this._db, "COMMIT");
      return "";
    } catch (failure) {
      const error = Util.errorInfo(failure);
      try {
        await Log.w(`[transaction] Error : ${error}`);
      } finally {
        // Also when the warning fails: a transaction left open would make every later BEGIN fail.
        await this.rollback();
      }
      return error;
    }
  }

  private async rollback(): Promise<void> {
    try {
      await HostSql.execute(this._db, "ROLLBACK");
    } catch (failure) {
      await Log.w(`[transaction] Error in rollback : ${Util.errorInfo(failure)}`);
    }
  }
}
