import { render, screen } from "@solidjs/testing-library";
import { afterEach, describe, expect, it } from "vitest";

import { AppRoutes } from "./app";

describe("routes", () => {
  afterEach(() => {
    window.history.replaceState(null, "", "/");
  });

  it.each([
    ["/", false],
    ["/config", false],
    ["/index.html", true],
    ["/config/more", true],
    ["/a/b", true],
  ])("%s shows Not found: %s", (path, notFound) => {
    window.history.replaceState(null, "", path);
    const { container, unmount } = render(() => <AppRoutes />);
    expect(screen.queryByText("Not found") !== null).toBe(notFound);
    if (notFound) expect(container.textContent).toBe("Not found");
    unmount();
  });
});
