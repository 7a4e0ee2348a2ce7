import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { invoke } from "../host";
import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { WindowUtil } from "./window-util";

describe("WindowUtil", () => {
  let host: HeadlessHost;
  beforeAll(() => {
    host = startHeadlessHost();
  });
  afterAll(() => host.dispose());

  it("titles the window with the application's name and version", async () => {
    await WindowUtil.setWindowTitle();
    expect(await invoke("window|title", { label: "main" })).toBe("vardeko 1.0.1");
    expect(await WindowUtil.getAppVersion()).toBe("1.0.1");
  });
});
