// What the import does when the database or a folder misbehaves: no report file leaves its folder
// before its reports are stored, and the summary page tells what it could not read or import.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import type { WebDriver } from "selenium-webdriver";
import { afterEach, describe, expect, it } from "vitest";

import { at, openConfigPage } from "./config-form";
import { homePerTest, type TempHome } from "./harness";
import { canMount, mountTmpfs, type Mount } from "./mounts";
import { domainFolders, filesIn, writeReports } from "./report-folders";
import { readScope, writeScope } from "./scope-file";
import { writeSettings, type DomainSettings } from "./settings-file";
import { exists, selectRows, waitUntilLoaded } from "./summary-page";

const databasePath = (home: TempHome) => join(home.configFolder, "vardeko.db");

// The report ids stored, of those given.
async function storedOf(driver: WebDriver, ids: string[]): Promise<string[]> {
  const rows = await selectRows<{ meta_report_id: string }>(
    driver,
    "SELECT meta_report_id FROM report_file WHERE meta_report_id IN (SELECT value FROM json_each($1))",
    [JSON.stringify(ids)],
  );
  return rows.map((row) => row.meta_report_id).sort();
}

const idsIn = (folder: string) => filesIn(folder).map((name) => name.replace(/\.xml$/, ""));

// A second program's connection that holds the database's write lock until it is ended.
async function holdWriteLock(database: string): Promise<ChildProcessWithoutNullStreams> {
  const holder = spawn("sqlite3", [database]);
  holder.stdin.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
  await new Promise<void>((held, failed) => {
    holder.stdout.on("data", (data: Buffer) => data.toString().includes("held") && held());
    holder.once("exit", () => failed(new Error("sqlite3 ended before it held the lock")));
  });
  return holder;
}

describe("the import on a database that refuses writes", () => {
  const run = homePerTest();
  const mounts: Mount[] = [];
  afterEach(() => mounts.splice(0).forEach((mount) => mount.unmount()));

  // Starts once with the domain's folders empty, so that the report database exists.
  async function createDatabase(folders: DomainSettings): Promise<void> {
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    await waitUntilLoaded((await run.start()).driver);
    await run.stop();
  }

  interface Refusal {
    // On the config folder's own small file system, which the test may fill or make read-only.
    ownDisk: boolean;
    files: number;
    records: number;
    // Makes the database refuse writes; gives what mends it.
    refuse(disk: Mount | undefined): Promise<() => unknown>;
  }
  const refusals: [string, Refusal][] = [
    [
      // Each write waits for the lock as long as the program waits, so a few files do.
      "another program holds its write lock",
      { ownDisk: false, files: 3, records: 1, refuse: async () => {
        const holder = await holdWriteLock(databasePath(run.home));
        return () => holder.kill();
      } },
    ],
    [
      "its file system is full",
      { ownDisk: true, files: 30, records: 40, refuse: async () => {
        const filler = join(run.home.configFolder, "filler");
        writeFileSync(filler, Buffer.alloc(1536 * 1024));
        return () => rmSync(filler);
      } },
    ],
    [
      "its file system is read-only",
      { ownDisk: true, files: 3, records: 1, refuse: async (disk) => {
        disk!.remount("ro");
        return () => disk!.remount("rw");
      } },
    ],
  ];

  it.each(refusals.filter(([, refusal]) => canMount || !refusal.ownDisk))(
    "moves no file whose reports were not stored when %s, and stores them at the next run",
    async (_what, refusal) => {
      const disk = refusal.ownDisk ? mountTmpfs(run.home.configFolder, 2048) : undefined;
      if (disk) mounts.push(disk);
      const folders = domainFolders(run.home);
      await createDatabase(folders);
      const ids = writeReports(folders.pathSource, refusal.files, 1, refusal.records);
      const mend = await refusal.refuse(disk);

      await waitUntilLoaded((await run.start()).driver);
      await run.stop();
      await mend();

      const moved = idsIn(folders.pathProcessed);
      expect(idsIn(folders.pathSource).length).toBeGreaterThan(0);
      expect(idsIn(folders.pathSource).length + moved.length).toBe(refusal.files);
      const { driver } = await run.start();
      await waitUntilLoaded(driver);
      // What the first run moved, it stored: this run no longer saw those files.
      expect(await storedOf(driver, moved)).toEqual(moved.sort());
      expect(await storedOf(driver, ids)).toEqual([...ids].sort());
      expect(filesIn(folders.pathSource)).toEqual([]);
    },
  );
});

describe("the summary page when it cannot read or import", () => {
  const run = homePerTest();
  const notices = (driver: WebDriver) =>
    driver.executeScript<string[]>(`return [...document.querySelectorAll("[role=alert]")].map((notice) => notice.textContent)`);

  it("tells of a source folder it cannot list, and shows the other domain's charts", async () => {
    const gone = domainFolders(run.home);
    const present = domainFolders(run.home);
    writeReports(present.pathSource, 2);
    const missing = join(gone.pathSource, "unmounted");
    writeSettings(run.home, { configOnDomain: { "a-gone.example": { ...gone, pathSource: missing }, "example.org": present } });
    const { driver } = await run.start();
    await waitUntilLoaded(driver);

    const [notice, ...others] = await notices(driver);
    expect(others).toEqual([]);
    expect(notice).toMatch(new RegExp(`^Reports of a-gone\\.example could not be imported: .*${missing.replace(/[.]/g, "\\.")}`));
    expect(await exists(driver, "#report_summaries")).toBe(true);
    expect(filesIn(present.pathProcessed)).toHaveLength(2);
  });

  it("names each folder it may not use, and the configuration page marks it until it is picked again", async () => {
    const lostSource = domainFolders(run.home);
    const lostProcessed = domainFolders(run.home);
    writeReports(lostSource.pathSource, 1);
    writeReports(lostProcessed.pathSource, 2);
    writeSettings(run.home, { configOnDomain: { "a.example": lostSource, "b.example": lostProcessed } });
    const lost = [lostSource.pathSource, lostProcessed.pathProcessed];
    const scope = readScope(run.home);
    writeScope(run.home, { ...scope, allowed: scope.allowed.filter((entry) => !lost.some((folder) => entry.startsWith(folder))) });
    const { driver } = await run.start();
    await waitUntilLoaded(driver);

    expect(await notices(driver)).toEqual(
      ["a.example", "b.example"].map(
        (domain, n) => `The program may not use the folder ${lost[n]} of ${domain}: pick it again with its Select button on the configuration page.`,
      ),
    );
    expect(filesIn(lostSource.pathSource)).toHaveLength(1);
    expect(filesIn(lostProcessed.pathSource)).toHaveLength(2);

    const form = await openConfigPage(driver);
    const mark = "The program may not use this folder: pick it again with its Select button.";
    await form.untilText(`${at.source}_refused`, mark);
    expect(await form.present(`${at.processed}_refused`)).toBe(false);
    await form.pickFolder(at.source, lostSource.pathSource);
    await form.until(async () => !(await form.present(`${at.source}_refused`)), "the source folder's mark gone once picked");
    await form.chooseDomain("b.example");
    await form.untilText(`${at.processed}_refused`, mark);
    expect(await form.present(`${at.source}_refused`)).toBe(false);
  });

  it("tells that the report database cannot be read in place of the charts, and keeps the report files", async () => {
    const folders = domainFolders(run.home);
    writeReports(folders.pathSource, 2);
    mkdirSync(run.home.configFolder, { recursive: true });
    writeFileSync(databasePath(run.home), "this is not a database\n".repeat(200));
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    const { driver } = await run.start();
    await waitUntilLoaded(driver);

    const shown = await notices(driver);
    expect(shown).toContainEqual(expect.stringMatching(/^Reports of example\.org could not be imported: .+/));
    expect(shown.at(-1)).toMatch(/^The report database cannot be read: .+/);
    expect(await exists(driver, "#report_summaries")).toBe(false);
    expect(filesIn(folders.pathSource)).toHaveLength(2);
    expect(readFileSync(databasePath(run.home), "utf8")).toBe("this is not a database\n".repeat(200));
  });
});
