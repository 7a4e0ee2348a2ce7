import { render, screen } from "@solidjs/testing-library";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests, type Recording } from "../../test/recording-transport";
import { invoke } from "../host";
import { App } from "./app";

describe("App", () => {
  let host: HeadlessHost;
  let requests: Recording;
  beforeAll(() => {
    host = startHeadlessHost();
    requests = recordRequests(host.transport);
    vi.spyOn(console, "info").mockImplementation(() => {});
  });
  afterAll(async () => {
    vi.restoreAllMocks();
    await host.dispose();
  });

  it("starts the page beside the configuration load and shows the route once both providers are ready", async () => {
    window.history.replaceState(null, "", "/index.html");
    const { unmount } = render(() => <App />);
    expect(requests.names().slice(0, 2)).toEqual(["event|listen", "store|load"]);
    await screen.findByText("Not found");
    await vi.waitFor(async () => expect(await invoke("window|title", { label: "main" })).toBe("vardeko 1.0.1"));
    expect(requests.logLines()).toContainEqual({ level: 3, message: "================ Application starts ================" });
    unmount();
    window.history.replaceState(null, "", "/");
  });
});
