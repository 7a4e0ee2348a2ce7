// Report files that a mail fetcher is still writing into the source folder when the summary page
// imports: such a file is left for the next run, while a broken file that has lain there a while is
// given up and moved as before.
import { closeSync, openSync, writeFileSync, writeSync } from "node:fs";
import { join } from "node:path";

import { By, type WebDriver } from "selenium-webdriver";
import { describe, expect, it } from "vitest";

import { reportXml } from "../web/test/report-xml";
import { homePerTest } from "./harness";
import { domainFolders, filesIn, HOUR_MS, setChangedAgo } from "./report-folders";
import { writeSettings } from "./settings-file";
import { pageLog, pageMessages, pathname, selectRows, waitForLog, waitUntilLoaded } from "./summary-page";

const FINISHED = /^\[processDmarc\] finished /;

// Leaving for the configuration page and coming back runs the import again.
async function importAgain(driver: WebDriver): Promise<void> {
  await driver.findElement(By.css("div.absolute.z-20 button")).click();
  await driver.findElement(By.xpath("//div[@id='menu-others']/button")).click();
  await driver.wait(async () => (await pathname(driver)) === "/config", 10_000);
  await driver.executeScript("history.back()");
  await waitUntilLoaded(driver);
}

describe("a report file still being written when the import runs", () => {
  const run = homePerTest();

  it("stays in the source folder, and the next run stores it and moves it once it is whole", async () => {
    const folders = domainFolders(run.home);
    writeSettings(run.home, { configOnDomain: { "example.org": folders } });
    const { driver } = await run.start();
    await waitUntilLoaded(driver);
    await waitForLog(run.home, FINISHED);

    const begin = Math.floor(Date.now() / 1000) - 86400;
    const whole = reportXml({ org: "receiver.example", reportId: "arriving", begin, end: begin + 86399 });
    const broken = join(folders.pathSource, "broken.xml");
    writeFileSync(broken, whole.slice(0, whole.length / 3));
    setChangedAgo(broken, HOUR_MS);
    // The writer has written half of the file and waits, holding it open, while the import runs.
    const writer = openSync(join(folders.pathSource, "arriving.xml"), "w");
    try {
      writeSync(writer, whole.slice(0, whole.length / 2));
      await importAgain(driver);
      await waitForLog(run.home, FINISHED, 2);
      writeSync(writer, whole.slice(whole.length / 2));
    } finally {
      closeSync(writer);
    }

    expect(filesIn(folders.pathSource)).toEqual(["arriving.xml"]);
    expect(filesIn(folders.pathProcessed)).toEqual(["broken.xml"]);
    expect(pageMessages(run.home)).toContain("[doExecOne] arriving.xml stays in its folder: it is still being written");
    const warnings = pageLog(run.home).filter((line) => line.level === "WARN").map((line) => line.message);
    expect(warnings).toEqual([expect.stringMatching(/^\[doExecOne\] Error in parsing broken\.xml : \S/)]);

    await importAgain(driver);
    await waitForLog(run.home, FINISHED, 3);
    expect(filesIn(folders.pathSource)).toEqual([]);
    expect(filesIn(folders.pathProcessed)).toEqual(["arriving.xml", "broken.xml"]);
    expect(pageMessages(run.home)).toContain("[doExecOne] arriving.xml processed");
    const stored = await selectRows<{ meta_report_id: string }>(driver, "SELECT meta_report_id FROM report_file");
    expect(stored).toEqual([{ meta_report_id: "arriving" }]);
  });
});
