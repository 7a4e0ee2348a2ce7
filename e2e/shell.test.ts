// The window, its page and what it keeps between runs, in the real program.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { homePerTest } from "./harness";

describe("the program's window", () => {
  const run = homePerTest();

  it("shows the embedded page at the origin's root", async () => {
    const program = await run.start();
    const { driver } = program;
    expect(await driver.getTitle()).toBe("vardeko");
    expect(await driver.getCurrentUrl()).toBe("app://localhost/");
    expect(await driver.executeScript("return document.getElementById('root') !== null")).toBe(true);
  });

  it("answers addresses without a file with the document", async () => {
    const program = await run.start();
    const { driver } = program;
    await driver.get("app://localhost/config");
    expect(await driver.executeScript("return document.getElementById('root') !== null")).toBe(true);
    const missing = (await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      fetch("/assets/x.js").then(async (r) => done([r.headers.get("content-type"), await r.text()]));
    `)) as [string, string];
    expect(missing[0]).toMatch(/^text\/html/);
    expect(missing[1]).toMatch(/^<!doctype html>/i);
  });

  it("opens at 800 x 600 and brings a changed size back at the next start", async () => {
    await run.start();
    const size = () => run.program!.driver.executeScript("return [window.innerWidth, window.innerHeight]");
    expect(await size()).toEqual([800, 600]);
    await run.stop();

    const stateFile = join(run.home.configFolder, ".window-state.json");
    expect(existsSync(stateFile)).toBe(true);
    const states = JSON.parse(readFileSync(stateFile, "utf8"));
    expect(Object.keys(states.main)).toEqual([
      "width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen",
    ]);
    states.main.width = 1000;
    states.main.height = 700;
    mkdirSync(run.home.configFolder, { recursive: true });
    writeFileSync(stateFile, JSON.stringify(states));

    await run.start();
    expect(await size()).toEqual([1000, 700]);
  });
});
