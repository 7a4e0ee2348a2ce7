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

  it("hands a clicked outside link that opens a new window to the desktop, and no other link", async () => {
    const { driver } = await run.start();
    type Link = { href: string | null; target?: string; inside?: string };
    const cases: [Link, string | null][] = [
      [{ href: "https://example.com/report", target: "_blank" }, "https://example.com/report"],
      [{ href: "mailto:dmarc@example.com", target: "_blank" }, "mailto:dmarc@example.com"],
      [{ href: "tel:+4930123", target: "_blank" }, "tel:+4930123"],
      [{ href: "https://example.com/" }, null],
      [{ href: "http://example.com/", target: "_self" }, null],
      [{ href: "ftp://example.com/", target: "_blank" }, null],
      [{ href: "config", target: "_blank" }, null],
      // The walk up from the clicked element ends at the first link, whatever it holds.
      [{ href: null, inside: "https://example.com/" }, null],
    ];
    // Clicks a text inside each link; records what the page's link handling asked of the host and
    // whether it stopped the click, then stops every click so that nothing navigates.
    const outcomes = (await driver.executeScript(
      `
      const invoke = window.__VARDEKO_INVOKE__;
      let opened = null;
      Object.defineProperty(window, "__VARDEKO_INVOKE__", {
        configurable: true,
        value: (name, args, ...rest) => {
          if (name !== "opener|open_url") return invoke(name, args, ...rest);
          opened = JSON.parse(args).url;
          return Promise.resolve(null);
        },
      });
      let stopped = false;
      const stop = (event) => { stopped = event.defaultPrevented; event.preventDefault(); };
      document.addEventListener("click", stop);
      const outcomes = arguments[0].map(({ href, target, inside }) => {
        opened = null;
        const link = document.createElement("a");
        if (href !== null) link.setAttribute("href", href);
        if (target) link.target = target;
        const text = document.createElement("span");
        text.textContent = "report";
        link.append(text);
        let root = link;
        if (inside) {
          root = document.createElement("a");
          root.href = inside;
          root.target = "_blank";
          root.append(link);
        }
        document.body.append(root);
        text.click();
        root.remove();
        return [opened, stopped];
      });
      document.removeEventListener("click", stop);
      Object.defineProperty(window, "__VARDEKO_INVOKE__", { configurable: true, value: invoke });
      return outcomes;
    `,
      cases.map(([link]) => link),
    )) as [string | null, boolean][];
    expect(outcomes).toEqual(cases.map(([, opened]) => [opened, opened !== null]));
  });
});
