// The page's request channel and host events, from a page in the real program.
import { describe, expect, it } from "vitest";

import { programPerSuite } from "./harness";
import { request } from "./page";

describe("the request channel", () => {
  const suite = programPerSuite();

  it("answers a granted request and refuses one that is not granted", async () => {
    const { driver } = suite;
    expect(await request(driver, "app|version", {})).toEqual(["1.0.1"]);
    expect(await request(driver, "window|destroy", {})).toEqual([
      "error",
      "Command window|destroy not allowed by ACL",
    ]);
  });

  it("places the page constants before the page's script runs", async () => {
    expect(await suite.driver.executeScript("return window.__VARDEKO__")).toEqual({
      windowLabel: "main",
      webviewLabel: "main",
      pathSeparator: "/",
      pathDelimiter: ":",
    });
  });

  it("carries raw bytes both ways", async () => {
    const answer = await suite.driver.executeAsyncScript(`
      const [folder, done] = arguments;
      const channel = window.webkit.messageHandlers.vardeko;
      const path = folder + "/ä b.txt";
      channel.postMessage({
        name: "fs|write_text_file",
        args: "{}",
        headers: JSON.stringify({ path: encodeURIComponent(path), options: "{}" }),
        body: btoa(String.fromCharCode(0xc3, 0xa4, 0x00, 0xff)),
      })
        .then(() => channel.postMessage({ name: "fs|read_file", args: JSON.stringify({ path }) }))
        .then((answer) => done(Array.from(atob(answer.bytes), (c) => c.charCodeAt(0))), (e) => done(e.message));
    `, suite.home.path);
    expect(answer).toEqual([0xc3, 0xa4, 0x00, 0xff]);
  });

  it("delivers a host event to the callback the page registered", async () => {
    const received = await suite.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const channel = window.webkit.messageHandlers.vardeko;
      window.__VARDEKO_CALLBACKS__.set(41, (event) => done(event));
      channel.postMessage({ name: "event|listen", args: JSON.stringify({ event: "e2e://ping", handler: 41 }) })
        .then(() => channel.postMessage({
          name: "event|emit", args: JSON.stringify({ event: "e2e://ping", payload: { ok: true } }) }));
    `);
    expect(received).toMatchObject({ event: "e2e://ping", payload: { ok: true } });
  });
});
