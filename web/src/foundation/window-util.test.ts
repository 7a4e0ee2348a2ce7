import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { invoke } from "../host";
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

  it("answers the chosen folder or path, and null when the person cancels", async () => {
    host.control({ script: { pickFolder: null } });
    expect(await WindowUtil.openDirectoryDialog()).toBeNull();
    host.control({ script: { pickFolder: host.home } });
    expect(await WindowUtil.openDirectoryDialog()).toBe(host.home);
    host.control({ script: { pickSavePath: join(host.home, "report") } });
    expect(await WindowUtil.saveDialog([{ name: "CSV files", extensions: ["csv"] }])).toBe(join(host.home, "report.csv"));
    await expect(WindowUtil.showMessageDialog("This folder is already used.")).resolves.toBeUndefined();
  });
});
