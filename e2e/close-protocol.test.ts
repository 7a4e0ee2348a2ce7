// Who decides when the window closes: the page, while it has a close-request registration; and the
// program's end once the window is gone.
import { existsSync } from "node:fs";
import { join } from "node:path";

import type { WebDriver } from "selenium-webdriver";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { askToClose, windowsOfClass } from "./desktop";
import { makeTempHome, startProgram, type RunningProgram, type TempHome } from "./harness";
import { listen, receivedAtLeast, request, sendLast, type Registration } from "./page";

const closeWindow = ["window|close", { label: "main" }] as const;

async function mainWindow(): Promise<number> {
  const windows = await windowsOfClass("Vardeko");
  expect(windows).toHaveLength(1);
  return windows[0];
}

// What the page's own close handler does: it removes its registration and closes, sending both at once.
async function closeOnNextRequest(driver: WebDriver, registration: Registration): Promise<void> {
  await driver.executeScript(
    `const [handler, event, eventId] = arguments;
    const post = (name, args) => window.webkit.messageHandlers.vardeko.postMessage({ name, args: JSON.stringify(args) });
    window.__VARDEKO_CALLBACKS__.set(handler, () => {
      post("event|unlisten", { event, eventId });
      post("window|close", { label: "main" });
    });`,
    registration.handler,
    registration.event,
    registration.id,
  );
}

describe("closing the window", () => {
  let home: TempHome;
  let program: RunningProgram;
  beforeEach(async () => {
    home = makeTempHome();
    program = await startProgram(home, { recordExitCode: true });
  });
  afterEach(async () => {
    await program.quit();
    home.remove();
  });

  it("leaves the window to a registered page until the page unregisters and closes it", async () => {
    const { driver } = program;
    const registration = await listen(driver, "window://close-requested", { kind: "Window", label: "main" });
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

  it.each([
    ["the user", async () => askToClose(await mainWindow())],
    ["the page", () => sendLast(program.driver, ...closeWindow)],
  ])("closes at once when %s asks and the page has no registration", async (_who, close) => {
    await close();
    expect(await program.exitCode()).toBe(0);
    expect(await windowsOfClass("Vardeko")).toEqual([]);
  });
});
