import { afterEach, describe, expect, it, vi } from "vitest";

import { echoLogRecord, stripEscapeSequences } from "./log-echo";

describe("terminal escape sequences", () => {
  it.each([
    ["\u001b[32mINFO\u001b[0m done", "INFO done"],
    ["\u001b[1;31;40mred\u001b[m", "red"],
    ["\u009b2Jclear", "clear"],
    ["\u001b(Bcharset", "charset"],
    ["\u001b[?25lhidden cursor\u001b[?25h", "hidden cursor"],
    ["\u001b[5;;1Hat", "at"],
    ["\u001b[12345m: five digits end at the fifth", "m: five digits end at the fifth"],
    ["\u001bXnot a final character", "\u001bXnot a final character"],
    ["[2025-03-03][13:05:09][INFO][webview::unknown] abc", "[2025-03-03][13:05:09][INFO][webview::unknown] abc"],
  ])("%j becomes %j", (message, cleaned) => {
    expect(stripEscapeSequences(message)).toBe(cleaned);
  });
});

describe("console echo", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    [1, "log"],
    [2, "debug"],
    [3, "info"],
    [4, "warn"],
    [5, "error"],
  ] as const)("writes level %d as console.%s", (level, method) => {
    const write = vi.spyOn(console, method).mockImplementation(() => {});
    echoLogRecord({ level, message: "\u001b[33mline\u001b[0m" });
    expect(write).toHaveBeenCalledExactlyOnceWith("line");
  });

  it("refuses another level without writing", () => {
    const writes = (["log", "debug", "info", "warn", "error"] as const).map((m) =>
      vi.spyOn(console, m).mockImplementation(() => {}),
    );
    expect(() => echoLogRecord({ level: 7 as never, message: "x" })).toThrow("unknown log level 7");
    for (const write of writes) expect(write).not.toHaveBeenCalled();
  });
});
