// The page's start and close in the real program: its window title, its log banners, its routes.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { By } from "selenium-webdriver";
import { describe, expect, it } from "vitest";

import { homePerTest, startProgram } from "./harness";
import { request, sendLast } from "./page";
import { waitForLog } from "./summary-page";

const START_BANNER = "================ Application starts ================";
const CLOSING_BANNER = "================ Application finishes ================";

describe("the page in the program's window", () => {
  const run = homePerTest();
  const logFile = () => readFileSync(join(run.home.dataFolder, "logs", "vardeko.log"), "utf8");


  it("titles the window with name and version once started, and logs the start banner", async () => {
    const program = await run.start();
    const { driver } = program;
    await driver.wait(async () => (await request(driver, "window|title", {}))[0] === "vardeko 1.0.1", 10_000);
    // The host answers a log line once it has taken it; the file follows a moment later.
    const banner = new RegExp(`\\[INFO\\]\\[webview::unknown\\] ${START_BANNER}\\n`);
    await driver.wait(async () => banner.test(logFile()), 10_000);
  });

  it("shows Not found for a path that is no page", async () => {
    const program = await run.start();
    const { driver } = program;
    await driver.get("app://localhost/index.html");
    await driver.wait(async () => (await driver.executeScript("return document.body.innerText")) === "Not found", 10_000);
  });

  // The summary page guards its import with its abort procedure, the configuration page its write:
  // each page's procedure goes with the page.
  it.each([
    ["on the summary page", "[summaryPage] onMount", false],
    ["after the summary page was left", "[summaryPage] onCleanup finished", true],
  ])("logs the closing banner and blank lines when the window closes %s", async (_when, shownLine, leave) => {
    run.program = await startProgram(run.home, { recordExitCode: true });
    const { driver } = run.program;
    await driver.wait(async () => (await request(driver, "window|title", {}))[0] === "vardeko 1.0.1", 10_000);
    const configure = await driver.wait(async () => (await driver.findElements(By.linkText("Configure")))[0], 10_000);
    if (leave) await configure.click();
    await waitForLog(run.home, shownLine);
    // The close request goes to the page first; the page then closes the window itself, and the
    // program ends without the session's help (often before the session has the script's answer).
    await sendLast(driver, "window|close", {});
    expect(await run.program.exitCode()).toBe(0);
    const log = logFile();
    expect(log).toMatch(new RegExp(`\\[INFO\\]\\[webview::unknown\\] ${CLOSING_BANNER}\\n\\n\\n\\n$`));
    expect(log.match(/abort \d+ procedures:/g)).toEqual(["abort 1 procedures:"]);
  });
});
