import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests } from "../../test/recording-transport";
import { HostLog, type LogRecord } from "../host";
import { Log } from "./log";

describe("Log", () => {
  let host: HeadlessHost;
  beforeAll(() => {
    host = startHeadlessHost();
  });
  afterAll(() => host.dispose());

  it("hands each line to the host at its level, where it gets date, time, level and source", async () => {
    const requests = recordRequests(host.transport);
    const received: LogRecord[] = [];
    const unsubscribe = await HostLog.subscribe((record) => received.push(record));
    await Log.e("e line");
    await Log.w("w line");
    await Log.i("i line\nsecond");
    await Log.d("d line");
    await Log.t("t line");
    expect(requests.sent.filter((r) => r.name === "log|write").map((r) => r.args)).toEqual(
      (
        [
          [5, "e line"],
          [4, "w line"],
          [3, "i line\nsecond"],
          [2, "d line"],
          [1, "t line"],
        ] as const
      ).map(([level, message]) => ({ level, message, location: "webview::unknown" })),
    );
    const line = (level: string, message: string) =>
      new RegExp(`^\\[\\d{4}-\\d\\d-\\d\\d\\]\\[\\d\\d:\\d\\d:\\d\\d\\]\\[${level}\\]\\[webview::unknown\\] ${message}$`);
    await vi.waitFor(() => expect(received).toHaveLength(3));
    const byLevel = [...received].sort((x, y) => y.level - x.level);
    expect(byLevel.map((record) => record.level)).toEqual([5, 4, 3]);
    expect(byLevel[0].message).toMatch(line("ERROR", "e line"));
    expect(byLevel[1].message).toMatch(line("WARN", "w line"));
    expect(byLevel[2].message).toMatch(line("INFO", "i line\nsecond"));
    await unsubscribe();
  });
});
