// What the page may do to the user's files: move report files between the folders the user picked
// and nowhere else, and replace the file chosen in the save dialog whole or not at all, on every
// file system and whatever a script in the page asks for.
import { chmodSync, copyFileSync, cpSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";

import { afterEach, describe, expect, it } from "vitest";

import { homePerTest, programPath, startProgram, type TempHome } from "./harness";
import { canMount, mountTmpfs, type Mount } from "./mounts";
import { request, writeText } from "./page";
import { domainFolders, filesIn, restFiles, writeReports } from "./report-folders";
import { chooseSavePath } from "./save-dialog";
import { writeSettings, type DomainSettings } from "./settings-file";
import { pageLog, waitUntilLoaded } from "./summary-page";

const contents = (folder: string) => Object.fromEntries(filesIn(folder).map((name) => [name, readFileSync(join(folder, name), "utf8")]));

const refusal = (path: string) => ["error", `forbidden path: ${path}`];

// The host's own lines of the log file (not the page's), of one source.
function hostLines(home: TempHome, source: string): string[] {
  const file = join(home.dataFolder, "logs", "vardeko.log");
  return readFileSync(file, "utf8").split("\n").filter((line) => line.includes(`][${source}] `));
}

describe("moves and writes that a script in the page asks for", () => {
  const run = homePerTest();
  const mounts: Mount[] = [];
  afterEach(() => mounts.splice(0).forEach((mount) => mount.unmount()));

  const rename = (oldPath: string, newPath: string) => request(run.program!.driver, "fs|rename", { oldPath, newPath });

  it("plants no file a sender named in ~/.ssh or the autostart folder, and moves nothing out of a folder not picked", async () => {
    const home = run.home.path;
    const folders = domainFolders(run.home);
    writeFileSync(join(folders.pathSource, "authorized_keys"), "ssh-ed25519 AAAA sender\n");
    writeFileSync(join(folders.pathSource, "evil.desktop"), "[Desktop Entry]\nExec=sh\n");
    mkdirSync(join(home, ".ssh"));
    writeFileSync(join(home, ".ssh", "id_ed25519"), "the user's private key\n");
    mkdirSync(join(home, ".config", "autostart"), { recursive: true });
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    await waitUntilLoaded((await run.start()).driver);
    const sent = contents(folders.pathSource);

    const planted = [join(home, ".ssh", "authorized_keys"), join(home, ".config", "autostart", "evil.desktop")];
    for (const target of planted) expect(await rename(join(folders.pathSource, basename(target)), target)).toEqual(refusal(target));
    const key = join(home, ".ssh", "id_ed25519");
    expect(await rename(key, join(folders.pathProcessed, "id_ed25519"))).toEqual(refusal(key));

    expect(contents(join(home, ".ssh"))).toEqual({ id_ed25519: "the user's private key\n" });
    expect(filesIn(join(home, ".config", "autostart"))).toEqual([]);
    expect(contents(folders.pathSource)).toEqual(sent);
    expect(filesIn(folders.pathProcessed)).toEqual([]);
  });

  it("keeps the user's file that a script moves toward the path chosen in the save dialog", async () => {
    const own = join(run.home.path, "docs", "G.csv");
    const chosen = join(run.home.path, "out", "G.csv");
    mkdirSync(dirname(own));
    mkdirSync(dirname(chosen));
    writeFileSync(own, "the user's own table\n");
    const { driver } = await run.start();
    await chooseSavePath(driver, chosen);

    expect(await rename(own, chosen)).toEqual(refusal(own));
    expect(await writeText(driver, chosen, "the export")).toEqual([null]);
    expect(readFileSync(own, "utf8")).toBe("the user's own table\n");
    expect(readFileSync(chosen, "utf8")).toBe("the export");
  });

  it.runIf(canMount)("leaves the old CSV file byte for byte when its disk has no room for the new one", async () => {
    const folder = join(run.home.path, "out");
    mounts.push(mountTmpfs(folder, 128));
    const chosen = join(folder, "G.csv");
    const { driver } = await run.start();
    await chooseSavePath(driver, chosen);
    const old = Buffer.from(Array.from({ length: 40 * 1024 }, (_, n) => 32 + (n % 90)));
    writeFileSync(chosen, old);

    const [kind, text] = await writeText(driver, chosen, "x,y\r\n".repeat(60_000));
    expect([kind, text]).toEqual(["error", `failed to write bytes to file at path: ${chosen} with error: No space left on device (os error 28)`]);
    expect(readFileSync(chosen)).toEqual(old);
    expect(readdirSync(folder)).toEqual(["G.csv"]);
  });

  it("imports into a processed folder beside the program's own files, which stay refused", async () => {
    // The program unpacked into a folder of the home, which the user also picked as a source folder.
    const programFolder = join(run.home.path, "vardeko");
    const program = join(programFolder, "vardeko");
    mkdirSync(join(programFolder, "lang"), { recursive: true });
    copyFileSync(programPath, program);
    chmodSync(program, 0o755);
    cpSync(join(dirname(programPath), "web-extensions"), join(programFolder, "web-extensions"), { recursive: true });
    writeFileSync(join(programFolder, "lang", "de.json"), "{}");
    const folders: DomainSettings = { pathSource: programFolder, pathProcessed: join(programFolder, "processed"), serverAddresses: "192.0.2.1" };
    mkdirSync(folders.pathProcessed);
    const ids = writeReports(programFolder, 2);
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    run.program = await startProgram(run.home, { program });
    const { driver } = run.program;
    await waitUntilLoaded(driver);
    expect(filesIn(folders.pathProcessed)).toEqual(ids.map((id) => `${id}.xml`).sort());

    const extension = join(programFolder, "web-extensions", "libvardeko-channel.so");
    const [id] = writeReports(programFolder, 1);
    const ownFiles = [
      [program, join(folders.pathProcessed, "vardeko")],
      [extension, join(folders.pathProcessed, "libvardeko-channel.so")],
      [join(programFolder, "lang", "de.json"), join(folders.pathProcessed, "de.json")],
    ];
    for (const [own, aside] of ownFiles) expect(await rename(own, aside)).toEqual(refusal(own));
    const planted = join(programFolder, "lang", `${id}.xml`);
    expect(await rename(join(programFolder, `${id}.xml`), planted)).toEqual(refusal(planted));
    expect(existsSync(program) && existsSync(extension)).toBe(true);
    expect(filesIn(join(programFolder, "lang"))).toEqual(["de.json"]);

    const export_ = join(programFolder, "G.csv");
    await chooseSavePath(driver, export_);
    expect(await writeText(driver, export_, "the export")).toEqual([null]);
    expect(readFileSync(export_, "utf8")).toBe("the export");
  });

  // As on many FUSE and network mounts, made so by a preloaded shim.
  it("moves on file systems without no-replace renames, hard links or unnamed files, on one and across two", async () => {
    run.home.env.LD_PRELOAD = join(dirname(programPath), "libvardeko-plain-renames.so");
    const near = domainFolders(run.home);
    const far = domainFolders(run.home);
    if (canMount) mounts.push(mountTmpfs(far.pathProcessed, 1024));
    const sent: Record<string, Record<string, string>> = {};
    const archived: Record<string, Record<string, string>> = {};
    for (const folders of [near, far]) {
      const [taken] = writeReports(folders.pathProcessed, 1);
      archived[folders.pathProcessed] = contents(folders.pathProcessed);
      writeReports(folders.pathSource, 3);
      writeFileSync(join(folders.pathSource, `${taken}.xml`), "this is not a report");
      restFiles(folders.pathSource);
      sent[folders.pathSource] = contents(folders.pathSource);
    }
    writeSettings(run.home, { configOnDomain: { "a.example": near, "b.example": far } });
    await waitUntilLoaded((await run.start()).driver);

    for (const folders of [near, far]) {
      expect(filesIn(folders.pathSource)).toEqual([]);
      const [[taken, text]] = Object.entries(archived[folders.pathProcessed]);
      const { [taken.replace(/\.xml$/, " (1).xml")]: beside, ...others } = contents(folders.pathProcessed);
      expect(beside).toBe("this is not a report");
      expect(others).toEqual({ ...sent[folders.pathSource], [taken]: text });
    }
    const checked = hostLines(run.home, "vardeko::fs").filter((line) => line.includes("neither no-replace renames nor hard links"));
    expect(checked).toHaveLength(1);
  });

  it("imports from a source folder that is also the processed folder without a warning, and its files stay", async () => {
    const folders = domainFolders(run.home);
    const ids = writeReports(folders.pathSource, 3);
    const sent = contents(folders.pathSource);
    writeSettings(run.home, { configOnDomain: { "example.org": { ...folders, pathProcessed: folders.pathSource } } });
    await waitUntilLoaded((await run.start()).driver);

    expect(contents(folders.pathSource)).toEqual(sent);
    const log = pageLog(run.home);
    expect(log.filter((line) => line.level !== "INFO")).toEqual([]);
    for (const id of ids) expect(log.map((line) => line.message)).toContain(`[doExecOne] ${id}.xml processed`);
  });
});
