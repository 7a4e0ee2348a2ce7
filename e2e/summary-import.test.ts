// The summary page's import when the program opens: progress, a log without warnings, a folder that is
// gone, a link that leads nowhere, closing the window during an import, and a page that comes back while
// an earlier page's import still runs.
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { By } from "selenium-webdriver";
import { describe, expect, it } from "vitest";

import { askToClose, windowsOfClass } from "./desktop";
import { homePerTest, startProgram } from "./harness";
import { writeDailyReports } from "./journey-reports";
import { domainFolders, filesIn, writeFixtures, writeReports } from "./report-folders";
import { writeSettings } from "./settings-file";
import {
  countOf,
  exists,
  pageLog,
  pageMessages,
  parseProgress,
  pathname,
  progressOf,
  progressTexts,
  recordProgressTexts,
  selectRows,
  waitForLog,
  waitUntilLoaded,
  type Progress,
} from "./summary-page";

describe("the import when the program opens", () => {
  const run = homePerTest();

  it("shows the notice at once when no domain is configured, and reads nothing", async () => {
    const { driver } = await run.start();
    const link = await driver.wait(async () => (await driver.findElements(By.linkText("Configure")))[0], 10_000);
    expect(await driver.findElement(By.xpath("//*[text()='Configuration not exists']")).isDisplayed()).toBe(true);

    await driver.executeScript("window.__samePage = true");
    await link.click();
    await driver.wait(async () => (await pathname(driver)) === "/config", 10_000);
    expect(await driver.executeScript("return window.__samePage")).toBe(true);

    const messages = pageMessages(run.home);
    expect(messages).toContain("[summaryPage] onMount");
    expect(messages.filter((m) => /^\[(processDmarc|readData|doExecOne)\]/.test(m))).toEqual([]);
    expect(existsSync(join(run.home.configFolder, "vardeko.db"))).toBe(false);
  });

  it("warns of a source folder that is gone, imports the other domain and shows its charts", async () => {
    const gone = domainFolders(run.home);
    const present = domainFolders(run.home);
    writeReports(present.pathSource, 2);
    writeFixtures(present.pathSource, "mx2.tidepool.example!harbour.example!1718236800!1718323200.xml.gz", "kestrel.xml.zip");
    writeSettings(run.home, {
      configOnDomain: { "a-gone.example": { ...gone, pathSource: join(gone.pathSource, "deleted") }, "example.org": present },
    });
    const { driver } = await run.start();
    await waitUntilLoaded(driver);

    expect(await exists(driver, "#report_summaries")).toBe(true);
    const domainSelect = driver.findElement(By.css("#report-control-elements select"));
    expect(await domainSelect.getAttribute("value")).toBe("a-gone.example");
    const warnings = pageLog(run.home).filter((line) => line.level === "WARN" && line.message.startsWith("[processDmarc]"));
    expect(warnings).toHaveLength(1);
    expect(warnings[0].message).toContain("a-gone.example");
    expect(filesIn(present.pathSource)).toEqual([]);
    expect(filesIn(present.pathProcessed)).toHaveLength(4);
    expect(pageMessages(run.home)).toContain("[processDmarc] finished (4 reports)");
  });

  it("writes no warning or error to the log when it imports sound report files of each kind", async () => {
    const folders = domainFolders(run.home);
    writeFixtures(
      folders.pathSource,
      "kestrel.xml",
      "mx2.tidepool.example!harbour.example!1718236800!1718323200.xml.gz",
      "lantern.example!harbour.example!1718323200!1718409599.zip",
    );
    writeSettings(run.home, { configOnDomain: { "harbour.example": folders } });
    const { driver } = await run.start();
    await waitUntilLoaded(driver);
    await waitForLog(run.home, "[processDmarc] finished (3 reports)");

    expect(filesIn(folders.pathProcessed)).toHaveLength(3);
    const lines = readFileSync(join(run.home.dataFolder, "logs", "vardeko.log"), "utf8").split("\n");
    expect(lines.filter((line) => /^(\[[^\]]*\]){2}\[(WARN|ERROR)\]/.test(line))).toEqual([]);
  });

  it("imports the report files beside a link that leads nowhere, and leaves the link where it is", async () => {
    const domain = { name: "example.org", serverAddresses: "192.0.2.1" };
    const folders = domainFolders(run.home, domain.serverAddresses);
    const sent = writeDailyReports(folders.pathSource, domain, 3);
    symlinkSync(join(folders.pathSource, "gone.xml"), join(folders.pathSource, "dangling.xml"));
    writeSettings(run.home, { configOnDomain: { [domain.name]: folders } });
    const { driver } = await run.start();
    await waitUntilLoaded(driver);

    expect(filesIn(folders.pathSource)).toEqual(["dangling.xml"]);
    expect(filesIn(folders.pathProcessed)).toEqual(sent.map((report) => report.fileName).sort());
    expect(pageMessages(run.home)).toContain("[processDmarc] finished (3 reports)");
  });

  it("shows its progress while a few hundred files import, and counts every listed file", async () => {
    const many = domainFolders(run.home);
    writeReports(many.pathSource, 300);
    const mixed = domainFolders(run.home);
    writeReports(mixed.pathSource, 2);
    writeFixtures(mixed.pathSource, "kestrel.xml.gz", "notes.txt", "empty.txt");
    mkdirSync(join(mixed.pathSource, "sub-folder.xml"));
    writeFileSync(join(mixed.pathSource, "sub-folder.xml", "inside.xml"), "");
    writeSettings(run.home, { configOnDomain: { "a.example": many, "b.example": mixed } });
    const { driver } = await run.start();

    await recordProgressTexts(driver);
    const seen: Progress[] = [];
    await driver.wait(async () => {
      const progress = await progressOf(driver);
      if (progress?.domain === "a.example" && progress.nDone !== seen.at(-1)?.nDone) seen.push(progress);
      return seen.length >= 2 || progress?.domain === "b.example";
    }, 60_000);
    await waitUntilLoaded(driver);

    expect(seen.length).toBeGreaterThanOrEqual(2);
    expect(seen[1].nDone).toBeGreaterThan(seen[0].nDone);
    expect(seen[0].nFiles).toBe(300);
    const texts = await progressTexts(driver);
    expect(texts.filter((text) => text.includes("[b.example]")).at(-1)).toBe("Processing [b.example] (5/5)");
    expect(texts.map((text) => parseProgress(text)!).filter((p) => p.domain === "b.example").every((p) => p.nFiles === 5)).toBe(true);
    expect(pageMessages(run.home)).toContain("[processDmarc] finished (305 reports)");
    expect(filesIn(mixed.pathSource)).toEqual(["empty.txt", "notes.txt", "sub-folder.xml"]);
    expect(filesIn(mixed.pathProcessed)).toHaveLength(3);
  });

  it("finishes the file under way when the window closes during an import, and leaves the later files", async () => {
    const first = domainFolders(run.home);
    const firstIds = writeReports(first.pathSource, 300);
    const second = domainFolders(run.home);
    writeReports(second.pathSource, 3);
    const empty = domainFolders(run.home);
    writeSettings(run.home, { configOnDomain: { "a.example": first, "b.example": second, "c.example": empty } });
    const program = await startProgram(run.home, { recordExitCode: true });
    run.program = program;
    const { driver } = program;
    await driver.wait(async () => ((await progressOf(driver))?.nDone ?? 0) >= 1, 60_000);

    const [window] = await windowsOfClass("Vardeko");
    await askToClose(window);
    expect(await program.exitCode()).toBe(0);

    const moved = filesIn(first.pathProcessed);
    expect(moved.length).toBeGreaterThanOrEqual(1);
    expect(moved.length).toBeLessThan(300);
    expect(filesIn(first.pathSource).length + moved.length).toBe(300);
    expect(filesIn(second.pathSource)).toHaveLength(3);
    const messages = pageMessages(run.home);
    expect(countOf(run.home, "[processDmarc] aborting!")).toBe(2);
    expect(messages).toContain("abort 1 procedures:");
    for (const name of moved) expect(messages).toContain(`[doExecOne] ${name} processed`);

    // Started again without domains, so that nothing more is imported: the moved files' reports are stored.
    await program.quit();
    writeSettings(run.home, {});
    const stored = await selectRows<{ meta_report_id: string }>(
      (await run.start()).driver,
      `SELECT meta_report_id FROM report_file WHERE meta_report_id IN (${firstIds.map((_, n) => `$${n + 1}`).join(",")})`,
      firstIds,
    );
    expect(stored.map((row) => `${row.meta_report_id}.xml`).sort()).toEqual(moved);
  });

  it("stores every report once when the page is left and comes back while its import runs", async () => {
    const folders = domainFolders(run.home);
    const ids = writeReports(folders.pathSource, 500);
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    const { driver } = await run.start();
    await driver.wait(async () => ((await progressOf(driver))?.nDone ?? 0) >= 1, 60_000);

    await driver.findElement(By.css("div.absolute.z-20 button")).click();
    await driver.findElement(By.xpath("//div[@id='menu-others']/button")).click();
    await driver.wait(async () => (await pathname(driver)) === "/config", 10_000);
    await driver.executeScript("history.back()");
    await waitUntilLoaded(driver);

    expect(countOf(run.home, "[summaryPage] onMount")).toBe(2);
    expect(pageMessages(run.home)).toContain("[processDmarc] waits for the import under way to end");
    expect(filesIn(folders.pathProcessed)).toHaveLength(500);
    const stored = await selectRows<{ meta_report_id: string; n: number }>(
      driver,
      "SELECT meta_report_id, count(*) AS n FROM report_file GROUP BY meta_report_id",
    );
    expect(stored.map((row) => row.meta_report_id).sort()).toEqual([...ids].sort());
    expect(stored.every((row) => row.n === 1)).toBe(true);
  });
});
