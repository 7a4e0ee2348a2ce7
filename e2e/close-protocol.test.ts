// Who decides when the window closes: the page, while it has a close-request registration; and the
// program's end once the window is gone.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import type { WebDriver } from "selenium-webdriver";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { askToClose, eventually, windowExists, windowsOfClass } from "./desktop";
import { makeTempHome, startProgram, type RunningProgram, type TempHome } from "./harness";
import { listen, receivedAtLeast, request, sendLast, type Registration } from "./page";
import { webProcessesOf } from "./process-tree";

const closeWindow = ["window|close", { label: "main" }] as const;
const closeRequests = (driver: WebDriver) =>
  listen(driver, "window://close-requested", { kind: "Window", label: "main" });

async function mainWindow(): Promise<number> {
  const windows = await windowsOfClass("Vardeko");
  expect(windows).toHaveLength(1);
  return windows[0];
}

// A document of the program's origin in which the page's script does not run, so that only the test
// registers for close requests: the page's icon.
async function openPageWithoutScript(driver: WebDriver): Promise<void> {
  await driver.get(await driver.executeScript<string>(`return document.querySelector("link[rel=icon]").href`));
}

// What the page's own close handler does: it removes its registration and closes, sending both at once.
async function closeOnNextRequest(driver: WebDriver, registration: Registration): Promise<void> {
  await driver.executeScript(
    `const [handler, event, eventId] = arguments;
    const post = (name, args) => window.__VARDEKO_INVOKE__(name, JSON.stringify(args));
    window.__VARDEKO_CALLBACKS__.set(handler, () => {
      post("event|unlisten", { event, eventId });
      post("window|close", { label: "main" });
    });`,
    registration.handler,
    registration.event,
    registration.id,
  );
}

// Ends the web view's page process, as a crash would; the window stays. (A web process kept ready for
// a later page, where the web view keeps one, goes too.)
function endWebProcess(program: RunningProgram): void {
  const web = webProcessesOf(program.pid);
  expect(web.length).toBeGreaterThan(0);
  for (const pid of web) process.kill(pid, "SIGKILL");
}

describe("closing the window", () => {
  let home: TempHome;
  let program: RunningProgram;
  beforeEach(async () => {
    home = makeTempHome();
    program = await startProgram(home, { recordExitCode: true });
    await openPageWithoutScript(program.driver);
  });
  afterEach(async () => {
    await program.quit();
    home.remove();
  });

  it("leaves the window to a registered page until the page unregisters and closes it", async () => {
    const { driver } = program;
    const registration = await closeRequests(driver);
    const window = await mainWindow();

    // The page's own close, again while the registration is still in place, and the user's close.
    expect(await request(driver, ...closeWindow)).toEqual([null]);
    await receivedAtLeast(driver, registration, 1);
    expect(await request(driver, ...closeWindow)).toEqual([null]);
    await receivedAtLeast(driver, registration, 2);
    await askToClose(window);
    expect(await receivedAtLeast(driver, registration, 3)).toHaveLength(3);
    expect(await windowsOfClass("Vardeko")).toEqual([window]);

    await closeOnNextRequest(driver, registration);
    await askToClose(window);
    expect(await program.exitCode()).toBe(0);
    // The services did their exit work: the window's geometry is stored.
    expect(existsSync(join(home.configFolder, ".window-state.json"))).toBe(true);
  });

  it("closes the window when the page took the close request but does not close within the bound", async () => {
    const { driver } = program;
    const registration = await closeRequests(driver);
    await askToClose(await mainWindow());
    // The page takes the request and then waits, as for a host request that never returns.
    await receivedAtLeast(driver, registration, 1);

    expect(await program.exitCode()).toBe(0);
    expect(readFileSync(join(home.dataFolder, "logs", "vardeko.log"), "utf8")).toContain(
      "the page did not close the window within 7 s of the close request: closing window main",
    );
  });

  it("ends at once on a second ending signal while the page holds the window after the first", async () => {
    const { driver } = program;
    const registration = await closeRequests(driver);
    process.kill(program.pid, "SIGTERM");
    // The page takes the request and then waits, as for a host request that never returns.
    await receivedAtLeast(driver, registration, 1);
    process.kill(program.pid, "SIGTERM");
    // Ended by the signal itself, not by the close bound after which the exit work gives 0.
    expect(await program.exitCode()).toBe(128 + 15);
  });

  it("closes the window when the page's process goes while the page holds a close request", async () => {
    const { driver } = program;
    const registration = await closeRequests(driver);
    await askToClose(await mainWindow());
    await receivedAtLeast(driver, registration, 1);
    endWebProcess(program);

    expect(await program.exitCode()).toBe(0);
    const log = readFileSync(join(home.dataFolder, "logs", "vardeko.log"), "utf8");
    // Which the host hears of first, the page's end or the unanswered script, is the web view's affair.
    expect(log).toMatch(/the page lost its web process \(crashed\) while it held the close request|the page was gone before it took the close request/);
    expect(log).not.toContain("loading the page again");
  });

  it.each([
    ["the user", async () => askToClose(await mainWindow())],
    ["the page", () => sendLast(program.driver, ...closeWindow)],
  ])("closes at once when %s asks and the page has no registration", async (_who, close) => {
    await close();
    expect(await program.exitCode()).toBe(0);
    expect(await windowsOfClass("Vardeko")).toEqual([]);
  });

  it.each([
    ["was reloaded", () => program.driver.navigate().refresh()],
    ["lost its process", async () => endWebProcess(program)],
  ])("closes at once when the page that registered %s", async (_what, replacePage) => {
    await closeRequests(program.driver);
    // Looked up first: while the page's process ends, its windows come and go under a search.
    const window = await mainWindow();
    await replacePage();
    // The program hears of an ended process a moment later, and a close request until then still goes
    // to the page, as the user's next click would.
    const closed = async () => {
      await askToClose(window).catch(() => undefined); // refused once the window is gone
      return !(await windowExists(window));
    };
    expect(await eventually(closed)).toBe(true);
    expect(await program.exitCode()).toBe(0);
  });
});
