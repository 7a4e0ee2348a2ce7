// The page's request channel and host events, from a page in the real program.
import { statSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { programPerSuite } from "./harness";
import { request } from "./page";
import { chooseSavePath } from "./save-dialog";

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
    // Typed by xdotool into the save dialog, a name that begins with "ä" arrives without it.
    await chooseSavePath(suite.driver, join(suite.home.path, "bä c.txt"));
    const answer = await suite.driver.executeAsyncScript(`
      const [folder, done] = arguments;
      const send = window.__VARDEKO_INVOKE__;
      const path = folder + "/bä c.txt";
      const headers = JSON.stringify({ path: encodeURIComponent(path), options: "{}" });
      send("fs|write_text_file", "{}", headers, new Uint8Array([0xc3, 0xa4, 0x00, 0xff]))
        .then(() => send("fs|read_file", JSON.stringify({ path })))
        .then((bytes) => done([bytes instanceof Uint8Array, Array.from(bytes)]), (e) => done(String(e)));
    `, suite.home.path);
    expect(answer).toEqual([true, [0xc3, 0xa4, 0x00, 0xff]]);
  });

  it.each([
    { call: ["app|version", "{"], failure: /^malformed request: / },
    { call: ["app|version"], failure: /^malformed request: name and arguments must be texts$/ },
    { call: [7, "{}"], failure: /^malformed request: name and arguments must be texts$/ },
  ])("fails the call $call with a text", async ({ call, failure }) => {
    const answer = await suite.driver.executeAsyncScript(`
      const [call, done] = arguments;
      window.__VARDEKO_INVOKE__(...call).then(() => done("answered"), (e) => done(e));
    `, call);
    expect(answer).toMatch(failure);
  });

  // Answers of many megabytes arrive in many reads of the socket; a small answer sent beside them still comes.
  it("carries large answers whole beside small ones", async () => {
    await chooseSavePath(suite.driver, join(suite.home.path, "large.bin"));
    const answer = await suite.driver.executeAsyncScript(`
      const [folder, rows, done] = arguments;
      const send = window.__VARDEKO_INVOKE__;
      const path = folder + "/large.bin";
      const bytes = new Uint8Array(8 * 1024 * 1024 + 5).map((_, i) => (i * 7) % 251);
      const headers = JSON.stringify({ path: encodeURIComponent(path), options: "{}" });
      send("fs|write_text_file", "{}", headers, bytes)
        .then(() => send("sql|load", JSON.stringify({ db: "sqlite:vardeko.db" })))
        .then((db) => Promise.all([
          send("fs|read_file", JSON.stringify({ path })),
          send("sql|select", JSON.stringify({ db, query: rows, values: [] })),
          send("app|version", "{}"),
        ]))
        .then(([read, selected, version]) => done({
          bytesEqual: read.length === bytes.length && read.every((byte, i) => byte === bytes[i]),
          rows: selected.length,
          rowsEqual: selected.every((row, i) => row.i === i + 1 && row.t === 'grüße "' + (i + 1) + '"'),
          keys: Object.keys(selected[0]),
          version,
        }), (e) => done(String(e)));
    `, suite.home.path, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
      SELECT i, 'grüße "' || i || '"' AS t FROM n`);
    expect(answer).toEqual({ bytesEqual: true, rows: 100_000, rowsEqual: true, keys: ["i", "t"], version: "1.0.1" });
  });

  // Rows travel as their distinct values and a place per cell; the page gets what JSON.parse of the
  // rows written as objects would give it: the same members in column order, values of each kind.
  it.each([
    { query: "SELECT 1 AS i, '1' AS t, 0.5 AS r, NULL AS n, x'00ff' AS b", rows: '[{"i":1,"t":"1","r":0.5,"n":null,"b":[0,255]}]' },
    { query: "SELECT 1 AS a, 2 AS a UNION ALL SELECT 3, 4; SELECT 'z' AS b", rows: '[{"a":2},{"a":4},{"b":"z"}]' },
    { query: "SELECT 'x' AS a, 'y' AS b UNION ALL SELECT 'y', 'x' UNION ALL SELECT 'x', 'x'", rows: '[{"a":"x","b":"y"},{"a":"y","b":"x"},{"a":"x","b":"x"}]' },
    { query: "SELECT 1 AS a WHERE 0", rows: "[]" },
    { query: `SELECT 1 AS "__proto__", 2 AS "constructor", 3 AS ""`, rows: '[{"__proto__":1,"constructor":2,"":3}]' },
    { query: `SELECT 1 AS "a""b\\c", 2 AS "x}),(0,{", 3 AS "\u2028", 'grüße\n' AS "ä"`, rows: '[{"a\\"b\\\\c":1,"x}),(0,{":2,"\u2028":3,"ä":"grüße\\n"}]' },
  ])("gives the rows of $query as JSON would", async ({ query, rows }) => {
    const answer = await suite.driver.executeAsyncScript(`
      const [query, done] = arguments;
      const send = window.__VARDEKO_INVOKE__;
      send("sql|load", JSON.stringify({ db: "sqlite:vardeko.db" }))
        .then((db) => send("sql|select", JSON.stringify({ db, query, values: [] })))
        .then((rows) => done({
          text: JSON.stringify(rows),
          plain: rows.every((row) => Object.getPrototypeOf(row) === Object.prototype),
        }), (e) => done(String(e)));
    `, query);
    expect(answer).toEqual({ text: rows, plain: true });
  });

  it("gives each row a list of its own for a blob", async () => {
    const answer = await suite.driver.executeAsyncScript(`
      const done = arguments[0];
      const send = window.__VARDEKO_INVOKE__;
      send("sql|load", JSON.stringify({ db: "sqlite:vardeko.db" }))
        .then((db) => send("sql|select", JSON.stringify({ db, query: "SELECT x'01' AS b UNION ALL SELECT x'01'", values: [] })))
        .then(([first, second]) => {
          first.b.push(2);
          done([first.b, second.b]);
        }, (e) => done(String(e)));
    `);
    expect(answer).toEqual([[1, 2], [1]]);
  });

  it("answers, and runs the code after each answer, while the page has replaced the event functions", async () => {
    const answer = await suite.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const saved = [window.Event, EventTarget.prototype.dispatchEvent];
      window.Event = function () { throw new Error("replaced"); };
      EventTarget.prototype.dispatchEvent = () => { throw new Error("replaced"); };
      const restore = () => { [window.Event, EventTarget.prototype.dispatchEvent] = saved; };
      (async () => {
        const first = await window.__VARDEKO_INVOKE__("app|version", "{}");
        return [first, await window.__VARDEKO_INVOKE__("app|version", "{}")];
      })().then((versions) => { restore(); done(versions); }, (e) => { restore(); done(String(e)); });
    `);
    expect(answer).toEqual(["1.0.1", "1.0.1"]);
  });

  it("gives a sub-frame no channel", async () => {
    const inFrame = await suite.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const frame = document.createElement("iframe");
      frame.src = "/frame";
      frame.onload = () => done(typeof frame.contentWindow.__VARDEKO_INVOKE__);
      document.body.append(frame);
    `);
    expect(inFrame).toBe("undefined");
  });

  it("serves the page again after a reload", async () => {
    const { driver } = suite;
    await driver.navigate().refresh();
    await driver.wait(async () => (await driver.executeScript("return document.readyState")) === "complete", 10_000);
    expect(await request(driver, "app|version", {})).toEqual(["1.0.1"]);
  });

  it("delivers a host event to the callback the page registered", async () => {
    const received = await suite.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const send = window.__VARDEKO_INVOKE__;
      window.__VARDEKO_CALLBACKS__.set(41, (event) => done(event));
      send("event|listen", JSON.stringify({ event: "e2e://ping", handler: 41 }))
        .then(() => send("event|emit", JSON.stringify({ event: "e2e://ping", payload: { ok: true } })));
    `);
    expect(received).toMatchObject({ event: "e2e://ping", payload: { ok: true } });
  });

  it("goes on delivering events and answers after a callback threw", async () => {
    const received = await suite.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const send = window.__VARDEKO_INVOKE__;
      const seen = [];
      window.__VARDEKO_CALLBACKS__.set(42, (event) => {
        seen.push(event.payload.n);
        if (event.payload.n === 1) throw new Error("the page's own fault");
        if (event.payload.n === 2) send("app|version", "{}").then((version) => done([seen, version]));
      });
      send("event|listen", JSON.stringify({ event: "e2e://count", handler: 42 }))
        .then(() => send("event|emit", JSON.stringify({ event: "e2e://count", payload: { n: 1 } })))
        .then(() => send("event|emit", JSON.stringify({ event: "e2e://count", payload: { n: 2 } })));
    `);
    expect(received).toEqual([[1, 2], "1.0.1"]);
  });

  // The arguments' text is sent as it stands; the host reads it where the request arrives.
  const sendText = `
    const [name, text, done] = arguments;
    window.__VARDEKO_INVOKE__(name, text).then(() => done("answered"), (e) => done(String(e)));
  `;

  it.each(
    [
      { name: "sql|select", args: (deep: string) => `{"db":"sqlite:vardeko.db","query":"SELECT $1","values":[${deep}]}` },
      { name: "sql|execute", args: (deep: string) => `{"db":"sqlite:vardeko.db","query":"SELECT $1","values":[${deep}]}` },
      { name: "event|emit", args: (deep: string) => `{"event":"e2e://deep","payload":${deep}}` },
      { name: "event|emit_to", args: (deep: string) => `{"target":{"kind":"Any"},"event":"e2e://deep","payload":${deep}}` },
      { name: "log|write", args: (deep: string) => `{"level":3,"message":"deep","location":"e2e","keyValues":${deep}}` },
    ].flatMap((c) => [60_000, 200_000].map((depth) => ({ ...c, depth }))),
  )("refuses $name with a value $depth levels deep, and goes on", async ({ name, args, depth }) => {
    const deep = "[".repeat(depth) + "]".repeat(depth);
    expect(await suite.driver.executeAsyncScript(sendText, name, args(deep))).toBe(
      "malformed request: a value nests deeper than 128 levels",
    );
    expect(await request(suite.driver, "app|version", {})).toEqual(["1.0.1"]);
  });

  it.each([
    { name: "window|set_title", key: "value" },
    { name: "dialog|message", key: "message" },
  ])("refuses a request of $name larger than 64 MiB, and goes on", async ({ name, key }) => {
    const answer = await suite.driver.executeAsyncScript(`
      const [name, key, done] = arguments;
      const args = JSON.stringify({ [key]: "x".repeat(100 * 1000 * 1000) });
      window.__VARDEKO_INVOKE__(name, args).then(() => done("answered"), (e) => done(String(e)));
    `, name, key);
    expect(answer).toBe("request too large: 100000028 bytes, at most 67108864");
    expect(await request(suite.driver, "app|version", {})).toEqual(["1.0.1"]);
  });

  // The largest file the page writes, a CSV export of 100,000 lines, is about 15 MB.
  it("carries a 20 MB text file to the disk", async () => {
    const path = join(suite.home.path, "export.csv");
    await chooseSavePath(suite.driver, path);
    const answer = await suite.driver.executeAsyncScript(`
      const [path, done] = arguments;
      const body = new TextEncoder().encode("a;b;c;d\\n".repeat(2500000));
      const headers = JSON.stringify({ path: encodeURIComponent(path), options: "{}" });
      window.__VARDEKO_INVOKE__("fs|write_text_file", "{}", headers, body).then(() => done("written"), (e) => done(String(e)));
    `, path);
    expect(answer).toBe("written");
    expect(statSync(path).size).toBe(20_000_000);
  });
});
