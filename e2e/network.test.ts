// The page reaches no address outside its own origin: a script in it that tries every way a page has
// of reaching a server on this machine gets nothing through.
import { join } from "node:path";
import { createServer, type Server, type Socket } from "node:net";
import type { AddressInfo } from "node:net";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { homePerTest, programPerSuite, startProgram } from "./harness";
import { pageScript, request } from "./page";
import { canTrace, lookups, traceCommand, traceSocketCalls } from "./socket-trace";

describe("the page's loads and connections", () => {
  const suite = programPerSuite();
  let server: Server;
  const reached: string[] = [];
  const sockets: Socket[] = [];
  beforeAll(async () => {
    // Every connection counts, whether or not it sends anything.
    server = createServer((socket) => {
      sockets.push(socket);
      reached.push("a connection");
      socket.once("data", (data) => {
        reached.push(data.toString().split("\r\n")[0]);
        // An answer, so that whatever got through settles (a WebSocket would wait for ever).
        socket.end("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
      });
      socket.on("error", () => undefined);
    });
    await new Promise<void>((listening) => server.listen(0, "127.0.0.1", listening));
  });
  afterAll(async () => {
    for (const socket of sockets) socket.destroy();
    await new Promise((closed) => server.close(closed));
  });

  it("refuses fetch, images, beacons, WebSockets and style sheets to another address", async () => {
    const { port } = server.address() as AddressInfo;
    // Run as the page's own script, as an injected one would: the driver's scripts may pass by rules
    // that hold for the page.
    const outcomes = await pageScript(suite.driver, `
      const base = ${JSON.stringify(`http://127.0.0.1:${port}`)};
      const settled = (what, make) => new Promise((told) => make(told)).then((how) => [what, how]);
      const element = (what, tag, set) => settled(what, (told) => {
        const node = document.createElement(tag);
        node.onload = () => told("loaded");
        node.onerror = () => told("refused");
        set(node);
        document.head.append(node);
      });
      return Promise.all([
        settled("fetch", (told) => fetch(base + "/fetch").then((r) => r.text()).then(() => told("answered"), () => told("refused"))),
        element("image", "img", (img) => (img.src = base + "/image.png")),
        element("style sheet", "link", (link) => { link.rel = "stylesheet"; link.href = base + "/style.css"; }),
        element("script", "script", (script) => (script.src = base + "/script.js")),
        settled("WebSocket", (told) => {
          try {
            const socket = new WebSocket(base.replace("http", "ws") + "/socket");
            socket.onopen = () => told("open");
            socket.onerror = () => told("refused");
          } catch {
            told("refused");
          }
        }),
        settled("beacon", (told) => told(navigator.sendBeacon(base + "/beacon", "data") ? "queued" : "refused")),
        // Last: what the page sent before it has gone its way once it is refused.
      ]).then(async (outcomes) => [...outcomes, await settled("last fetch", (told) => fetch(base + "/last").then(() => told("answered"), () => told("refused")))]);
    `);
    expect(Object.fromEntries(outcomes as [string, string][])).toEqual({
      fetch: "refused",
      image: "refused",
      "style sheet": "refused",
      script: "refused",
      WebSocket: "refused",
      beacon: expect.any(String),
      "last fetch": "refused",
    });
    expect(reached).toEqual([]);
    // The page's own requests go on.
    expect(await request(suite.driver, "app|version", {})).toEqual(["1.0.1"]);
  });
});

describe("the web view's own connections", () => {
  const run = homePerTest();

  it.runIf(canTrace)("looks no name up and connects nowhere for the hints of links to made-up hosts", async () => {
    const trace = traceSocketCalls(run.home);
    run.program = await startProgram(run.home, { program: trace.program });
    const hosts = (await pageScript(run.program.driver, `
      return ["preconnect", "dns-prefetch", "prefetch", "preload"].map((rel) => {
        const host = rel + "-" + Math.random().toString(36).slice(2) + ".collector.example";
        const link = document.createElement("link");
        link.rel = rel;
        link.href = "https://" + host + "/";
        link.as = "fetch";
        document.head.append(link);
        return host;
      });
    `)) as string[];
    expect(hosts).toHaveLength(4);
    // A lookup for a hint is on its way within moments; this leaves it a generous while.
    await new Promise((r) => setTimeout(r, 3000));
    await run.stop();

    expect(lookups(trace.networkProcessCalls())).toEqual([]);
  });

  // Each way out, taken for real by a small script under the same trace: a name server's port, the
  // resolver's varlink socket, and a bus message for the resolver; the bus's own greeting is none.
  it.runIf(canTrace)("sees a lookup by each way it may leave the process", () => {
    const bus = join(run.home.path, "bus");
    // Where the resolver's socket would be named, in a folder that holds none: the connection is
    // tried, and fails, whether or not a resolver runs on this machine.
    const resolver = join(run.home.path, "run/systemd/resolve/io.systemd.Resolve");
    const script = `
      const net = require("node:net");
      const dgram = require("node:dgram");
      const server = net.createServer((socket) => socket.resume()).listen(${JSON.stringify(bus)}, async () => {
        const udp = dgram.createSocket("udp4");
        await new Promise((sent) => udp.send("example.com", 53, "127.0.0.1", sent));
        udp.close();
        await new Promise((ended) => net.connect(${JSON.stringify(resolver)}).on("error", ended));
        for (const message of ["org.freedesktop.DBus Hello", "org.freedesktop.resolve1.Manager ResolveHostname"]) {
          await new Promise((sent) => net.connect(${JSON.stringify(bus)}, function () { this.end(message, sent); }));
        }
        server.close();
      });
    `;
    const seen = lookups(traceCommand([process.execPath, "-e", script], join(run.home.path, "calls")));
    expect([/AF_INET/, /io\.systemd\.Resolve"/, /ResolveHostname/].map((route) => seen.some((call) => route.test(call)))).toEqual([
      true,
      true,
      true,
    ]);
    expect(seen.filter((call) => call.includes("Hello"))).toEqual([]);
  });
});
