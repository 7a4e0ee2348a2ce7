// Where an imported file goes: beside an archived file of the same name, never over it; onto a
// processed folder on another file system; and nowhere while it is not a plain file.
import { execFileSync } from "node:child_process";
import { readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterEach, describe, expect, it } from "vitest";

import { askToClose, windowsOfClass } from "./desktop";
import { homePerTest, startProgram } from "./harness";
import { canMount, mountTmpfs, type Mount } from "./mounts";
import { domainFolders, filesIn, restFiles, writeReports } from "./report-folders";
import { writeSettings, type DomainSettings } from "./settings-file";
import { pageMessages, progressOf, waitForLog, waitUntilLoaded } from "./summary-page";

describe("moving imported files into the processed folder", () => {
  const run = homePerTest();
  const mounts: Mount[] = [];
  afterEach(() => mounts.splice(0).forEach((mount) => mount.unmount()));

  const contents = (folder: string) => Object.fromEntries(filesIn(folder).map((name) => [name, readFileSync(join(folder, name), "utf8")]));

  async function importOnce(folders: DomainSettings): Promise<void> {
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    await waitUntilLoaded((await run.start()).driver);
    await run.stop();
  }

  it("keeps an archived file of the same name, and puts the new one beside it", async () => {
    const folders = domainFolders(run.home);
    const [id] = writeReports(folders.pathProcessed, 1);
    const archived = readFileSync(join(folders.pathProcessed, `${id}.xml`), "utf8");
    writeFileSync(join(folders.pathSource, `${id}.xml`), "this is not a report");
    restFiles(folders.pathSource);
    await importOnce(folders);

    expect(filesIn(folders.pathSource)).toEqual([]);
    expect(contents(folders.pathProcessed)).toEqual({ [`${id} (1).xml`]: "this is not a report", [`${id}.xml`]: archived });
    expect(pageMessages(run.home)).toContain(`[doExecOne] ${id}.xml processed as ${join(folders.pathProcessed, `${id} (1).xml`)}`);
  });

  it.runIf(canMount)("moves files onto a processed folder on another file system, and leaves nothing behind", async () => {
    const folders = domainFolders(run.home);
    mounts.push(mountTmpfs(folders.pathProcessed, 1024));
    const ids = writeReports(folders.pathSource, 3);
    const sent = contents(folders.pathSource);
    await importOnce(folders);

    expect(filesIn(folders.pathSource)).toEqual([]);
    expect(contents(folders.pathProcessed)).toEqual(sent);
    expect(ids.every((id) => pageMessages(run.home).includes(`[doExecOne] ${id}.xml processed`))).toBe(true);
  });

  it.runIf(canMount)("leaves a file in its folder while the other file system has no room for it, and moves it later", async () => {
    const folders = domainFolders(run.home);
    mounts.push(mountTmpfs(folders.pathProcessed, 256));
    const filler = join(folders.pathProcessed, "filler");
    writeFileSync(filler, Buffer.alloc(192 * 1024));
    const [id] = writeReports(folders.pathSource, 1, 1, 400);
    expect(statSync(join(folders.pathSource, `${id}.xml`)).size).toBeGreaterThan(64 * 1024);
    const sent = contents(folders.pathSource);
    await importOnce(folders);

    expect(contents(folders.pathSource)).toEqual(sent);
    expect(filesIn(folders.pathProcessed)).toEqual(["filler"]);
    rmSync(filler);
    await importOnce(folders);
    expect(pageMessages(run.home)).toContain(`Skip duplicate report : ${id}.xml`);
    expect(contents(folders.pathProcessed)).toEqual(sent);
  });

  it("refuses a FIFO put in place of a listed file at once, imports the rest, and closes when asked", async () => {
    const folders = domainFolders(run.home);
    writeReports(folders.pathSource, 600);
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    const program = await startProgram(run.home, { recordExitCode: true });
    run.program = program;
    const { driver } = program;
    await driver.wait(async () => ((await progressOf(driver))?.nDone ?? 0) >= 1, 60_000);
    // Listed as plain files; each read from now on finds a FIFO that no writer opens.
    const fifos = filesIn(folders.pathSource);
    for (const name of fifos) {
      rmSync(join(folders.pathSource, name), { force: true });
      execFileSync("mkfifo", [join(folders.pathSource, name)]);
    }
    await waitForLog(run.home, /^\[processDmarc\] finished/);

    const refused = pageMessages(run.home).flatMap((m) => /^\[doExecOne\] Problem on (\S+) : /.exec(m)?.[1] ?? []);
    expect(refused.length).toBeGreaterThan(0);
    expect(refused.every((name) => fifos.includes(name) && filesIn(folders.pathSource).includes(name))).toBe(true);
    const [window] = await windowsOfClass("Vardeko");
    await askToClose(window);
    expect(await program.exitCode()).toBe(0);
  });
});
