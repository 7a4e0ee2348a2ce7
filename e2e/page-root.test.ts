// The page's start and close in the real program: its window title, its log banners, its routes.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { homePerTest } from "./harness";
import { request } from "./page";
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
    expect(logFile()).toMatch(new RegExp(`\\[INFO\\]\\[webview::unknown\\] ${START_BANNER}\\n`));
  });

  it("shows Not found for a path that is no page", async () => {
    const program = await run.start();
    const { driver } = program;
    await driver.get("app://localhost/index.html");
    await driver.wait(async () => (await driver.executeScript("return document.body.innerText")) === "Not found", 10_000);
  });

  it("logs the closing banner and blank lines when the window closes", async () => {
    const program = await run.start();
    const { driver } = program;
    await driver.wait(async () => (await request(driver, "window|title", {}))[0] === "vardeko 1.0.1", 10_000);
    // The close request goes to the page first; the page then closes the window itself.
    await driver.executeScript(`window.webkit.messageHandlers.vardeko.postMessage({ name: "window|close", args: "{}" })`);
    // Ending the session before the page has closed the window would close it in the page's place.
    await waitForLog(run.home, CLOSING_BANNER);
    await run.stop();
    const log = logFile();
    // The summary page, shown at "/", guards its import with the one abort procedure.
    expect(log).toMatch(
      new RegExp(`\\] abort 1 procedures:\\n.*\\[INFO\\]\\[webview::unknown\\] ${CLOSING_BANNER}\\n\\n\\n\\n$`),
    );
  });
});
