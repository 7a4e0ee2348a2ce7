// What the desktop, the machine and the page's content may do to a running program: its page process
// killed, its page stuck in a script or sent elsewhere, an ending signal, a stored window larger than
// the screen.
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import type { WebDriver } from "selenium-webdriver";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { askToClose, eventually, screen, windowGeometry, windowsOfClass } from "./desktop";
import { makeTempHome, startProgram, type RunningProgram, type StartOptions, type TempHome } from "./harness";
import { listen, request } from "./page";
import { webProcessesOf } from "./process-tree";

const pageShown = (driver: WebDriver): Promise<boolean> =>
  driver.executeScript("return document.getElementById('root') !== null");

describe("a running program", () => {
  let home: TempHome;
  let program: RunningProgram | undefined;
  // Started in the test's home, and ended after the test if it still runs.
  const start = async (options?: StartOptions) => (program = await startProgram(home, options));
  const logFile = () => readFileSync(join(home.dataFolder, "logs", "vardeko.log"), "utf8");
  beforeEach(() => {
    home = makeTempHome();
  });
  afterEach(async () => {
    await program?.quit();
    program = undefined;
    home.remove();
  });

  it("loads its page again, with a log line, when the page's process is killed", async () => {
    const running = await start({ recordExitCode: true });
    const banners = () => logFile().split("================ Application starts ================").length - 1;
    expect(await eventually(async () => banners() === 1)).toBe(true);
    for (const web of webProcessesOf(running.pid)) process.kill(web, "SIGKILL");
    expect(await eventually(async () => logFile().includes("the page's web process crashed: loading the page again"))).toBe(true);
    // The page that starts again logs its banner again, and its close handling works again.
    expect(await eventually(async () => banners() === 2)).toBe(true);
    const [window] = await windowsOfClass("Vardeko");
    await askToClose(window);
    expect(await running.exitCode()).toBe(0);
    expect(logFile()).toContain("================ Application finishes ================");
  });

  it("closes when asked while its page is stuck in a script", async () => {
    const running = await start({ recordExitCode: true });
    const { driver } = running;
    // The close request finds the page in a script that does not end.
    const registration = await listen(driver, "window://close-requested", { kind: "Window", label: "main" });
    await driver.executeScript("window.__VARDEKO_CALLBACKS__.set(arguments[0], () => { for (;;); })", registration.handler);
    const [window] = await windowsOfClass("Vardeko");
    await askToClose(window);
    expect(await running.exitCode()).toBe(0);
    expect(logFile()).toContain("the page did not take the close request within 5 s: closing window main");
    expect(existsSync(join(home.configFolder, ".window-state.json"))).toBe(true);
  });

  it("does its exit work on SIGTERM: window state and settings are written, and it exits with 0", async () => {
    const running = await start({ recordExitCode: true });
    const { driver } = running;
    const settings = join(home.dataFolder, "vardeko.dat");
    // The page opens its settings store as it starts.
    let rid: unknown = null;
    const storeOpen = async () => (rid = (await request(driver, "store|get_store", { path: "vardeko.dat" }))[0]) !== null;
    expect(await eventually(storeOpen)).toBe(true);
    expect(await request(driver, "store|set", { rid, key: "e2e", value: "kept" })).toEqual([null]);
    // The store writes itself shortly after a change; once it has, only the exit writes it again.
    expect(await eventually(async () => existsSync(settings) && readFileSync(settings, "utf8").includes("kept"))).toBe(true);
    rmSync(settings);

    process.kill(running.pid, "SIGTERM");
    expect(await running.exitCode()).toBe(0);
    expect(JSON.parse(readFileSync(settings, "utf8")).e2e).toBe("kept");
    expect(existsSync(join(home.configFolder, ".window-state.json"))).toBe(true);
  });

  it("opens a window that fits the screen from a stored state larger than it", async () => {
    mkdirSync(home.configFolder, { recursive: true });
    const state = { width: 100000, height: 100000, x: 0, y: 0, prev_x: 0, prev_y: 0 };
    const flags = { maximized: false, visible: true, decorated: true, fullscreen: false };
    writeFileSync(join(home.configFolder, ".window-state.json"), JSON.stringify({ main: { ...state, ...flags } }));
    const { driver } = await start();
    const [window] = await windowsOfClass("Vardeko");
    const placed = await windowGeometry(window);
    expect(placed.width).toBeLessThanOrEqual(screen.width);
    expect(placed.height).toBeLessThanOrEqual(screen.height);
    expect(await pageShown(driver)).toBe(true);
  });

  it("stays on its page when a script sends it to another address", async () => {
    const { driver } = await start();
    const page = await driver.getCurrentUrl();
    await driver.executeScript(`location.href = "https://example.com/"`);
    expect(await eventually(async () => logFile().includes("navigation away from the page refused: https://example.com\n"))).toBe(true);
    expect(await driver.getCurrentUrl()).toBe(page);
    expect(await pageShown(driver)).toBe(true);
  });

  it("keeps no web view folders of its own beside the program's", async () => {
    await (await start()).quit();
    program = undefined;
    const named = (folder: string) =>
      (existsSync(folder) ? readdirSync(folder) : []).filter((name) => /vardeko|webkit/i.test(name));
    expect(named(home.env.XDG_DATA_HOME!)).toEqual(["com.tobrel.vardeko"]);
    expect(named(home.env.XDG_CACHE_HOME!)).toEqual([]);
  });
});
