// The page's side of the log: what it writes becomes a host log line, which comes back to it.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { beforeAll, describe, expect, it } from "vitest";

import { programPerSuite } from "./harness";
import { listen, received, request, type Registration } from "./page";

interface LogRecord {
  message: string;
  level: number;
}

const logWrite = (level: number, message: string) => ["log|write", { level, message, location: "webview::unknown" }] as const;

describe("the page's log", () => {
  const suite = programPerSuite();
  let lines: Registration;
  beforeAll(async () => {
    lines = await listen(suite.driver, "log://log", { kind: "Any" });
  });

  // Waits for the line that ends with the message; the host may log lines of its own meanwhile.
  async function lineOf(message: string): Promise<LogRecord> {
    let line: LogRecord | undefined;
    await suite.driver.wait(async () => {
      const records = (await received(suite.driver, lines)) as LogRecord[];
      return (line = records.find((record) => record.message.endsWith(` ${message}`)));
    }, 10_000);
    return line!;
  }

  const logFile = () => readFileSync(join(suite.home.dataFolder, "logs", "vardeko.log"), "utf8");

  it("brings a level-3 write back as the host's whole line, also written to the log file", async () => {
    expect(await request(suite.driver, ...logWrite(3, "page says hello"))).toEqual([null]);
    const line = await lineOf("page says hello");
    expect(line).toEqual({
      level: 3,
      message: expect.stringMatching(/^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[INFO\]\[webview::unknown\] page says hello$/),
    });
    expect(logFile()).toContain(`${line.message}\n`);
  });

  // Log lines are taken where the channel reads them, window requests on the main loop: each kind
  // keeps the order in which the page sent it, however the two interleave.
  it("keeps the order of writes sent without waiting, between requests of the main loop", async () => {
    const count = 30;
    const answers = await suite.driver.executeAsyncScript(`
      const [count, done] = arguments;
      const send = window.__VARDEKO_INVOKE__;
      const sent = [];
      for (let i = 0; i < count; i++) {
        sent.push(send("log|write", JSON.stringify({ level: 3, message: "burst " + i, location: "webview::unknown" })));
        sent.push(send("window|set_title", JSON.stringify({ value: "burst " + i })));
      }
      Promise.all(sent)
        .then(() => send("window|title", "{}"))
        .then(done, (e) => done(String(e)));
    `, count);
    expect(answers).toBe(`burst ${count - 1}`);
    await lineOf(`burst ${count - 1}`);
    const written = logFile().split("\n").flatMap((line) => line.match(/ (burst \d+)$/)?.[1] ?? []);
    expect(written).toEqual(Array.from({ length: count }, (_, i) => `burst ${i}`));
  });

  // The listener's registration runs on the main loop, behind the window requests before it, and the
  // write where the channel reads it: the write still comes after the registration the page sent first.
  it("lets a listener registered without waiting hear the line written right after it", async () => {
    const heard = await suite.driver.executeAsyncScript(`
      const done = arguments[0];
      const send = window.__VARDEKO_INVOKE__;
      const handler = 900;
      window.__VARDEKO_CALLBACKS__.set(handler, (message) => {
        if (message.payload.message.endsWith(" right after the listener")) done("heard");
      });
      for (let i = 0; i < 50; i++) send("window|set_title", JSON.stringify({ value: "before the listener " + i }));
      send("event|listen", JSON.stringify({ event: "log://log", target: { kind: "Any" }, handler }));
      send("log|write", JSON.stringify({ level: 3, message: "right after the listener", location: "webview::unknown" }))
        .then(() => setTimeout(() => done("not heard"), 5000), (e) => done(String(e)));
    `);
    expect(heard).toBe("heard");
  });

  it.each([0, 6])("refuses a write at level %i and logs nothing of it", async (level) => {
    const message = `refused at level ${level}`;
    expect(await request(suite.driver, ...logWrite(level, message))).toEqual(["error", `unknown log level ${level}`]);
    // Once a line written after it is back, a line of the refused write would have had its time too.
    expect(await request(suite.driver, ...logWrite(3, `after level ${level}`))).toEqual([null]);
    await lineOf(`after level ${level}`);
    const records = (await received(suite.driver, lines)) as LogRecord[];
    expect(records.filter((record) => record.message.includes(message))).toEqual([]);
    expect(logFile()).not.toContain(message);
  });
});
