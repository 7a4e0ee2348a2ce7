// A script in the page that would change or remove the stored reports, their schema or the
// database's settings: each statement is refused, the database stays as it was, and the next start
// imports new reports and skips those stored as before.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { homePerTest, type TempHome } from "./harness";
import { request } from "./page";
import { domainFolders, filesIn, writeReports } from "./report-folders";
import { writeSettings } from "./settings-file";
import { waitUntilLoaded } from "./summary-page";

// Over a connection of the test's own, the program's being open or not.
const sqlite = (home: TempHome, ...commands: string[]) =>
  execFileSync("sqlite3", ["-bail", "-cmd", ".timeout 5000", join(home.configFolder, "vardeko.db"), ...commands]).toString();

const storedReportIds = (home: TempHome) => sqlite(home, "SELECT meta_report_id FROM report_file ORDER BY 1").split("\n").filter(Boolean);

const refused = (code: number) => `error returned from database: (code: ${code}) not authorized`;

const statements: [string, string][] = [
  ["DELETE FROM report_record", refused(23)],
  ["UPDATE report_file SET meta_org_name = 'forged'", refused(23)],
  ["INSERT OR REPLACE INTO report_file (id_file, file_name) SELECT id_file, 'replaced' FROM report_file", refused(1811)],
  ["DROP TABLE report_record", refused(23)],
  ["ALTER TABLE report_file RENAME TO gone", refused(23)],
  ["PRAGMA journal_mode = OFF", refused(23)],
  ["PRAGMA synchronous = OFF", refused(23)],
];

describe("a page script that would change or remove stored reports", () => {
  const run = homePerTest();

  it("is refused each statement, and the next start imports new reports and skips stored ones", async () => {
    const folders = domainFolders(run.home);
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    const first = writeReports(folders.pathSource, 5);
    const { driver } = await run.start();
    await waitUntilLoaded(driver);
    expect(storedReportIds(run.home)).toEqual([...first].sort());
    const before = sqlite(run.home, ".dump");

    const [db] = await request(driver, "sql|load", { db: "sqlite:vardeko.db" });
    for (const name of ["sql|execute", "sql|select"]) {
      for (const [query, refusal] of statements) {
        const answer = await request(driver, name, { db, query, values: [] });
        expect([name, query, ...answer]).toEqual([name, query, "error", refusal]);
      }
    }
    expect(sqlite(run.home, ".dump")).toBe(before);
    await run.stop();
    expect(sqlite(run.home, ".dump")).toBe(before);

    const later = writeReports(folders.pathSource, 2);
    copyFileSync(join(folders.pathProcessed, `${first[0]}.xml`), join(folders.pathSource, "again.xml"));
    await waitUntilLoaded((await run.start()).driver);
    expect(storedReportIds(run.home)).toEqual([...first, ...later].sort());
    expect(filesIn(folders.pathSource)).toEqual([]);
    expect(filesIn(folders.pathProcessed)).toContain("again.xml");
  });

  it("leaves the first start on an empty configuration folder to make the tables and store reports", async () => {
    const folders = domainFolders(run.home);
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    const reports = writeReports(folders.pathSource, 1);
    expect(existsSync(run.home.configFolder)).toBe(false);
    await waitUntilLoaded((await run.start()).driver);
    expect(sqlite(run.home, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").split("\n")).toEqual([
      "_schema_migrations",
      "report_file",
      "report_record",
      "sqlite_sequence",
      "",
    ]);
    expect(storedReportIds(run.home)).toEqual(reports);
  });
});
