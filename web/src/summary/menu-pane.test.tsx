import { fireEvent, render, screen } from "@solidjs/testing-library";
import { describe, expect, it } from "vitest";

import { I18nContext } from "../foundation/i18n-context";
import { LocaleDictionary } from "../foundation/locale-dictionary";
import { MenuPane } from "./menu-pane";
import type { ViewKey } from "./view-key";

const overlay = () => document.getElementById("menu-pane");
const toggle = () => document.querySelector<HTMLButtonElement>("div.absolute.z-20 > button")!;

// A click handler whose calls stay open until the test ends them.
function pendingHandler() {
  const calls: { key: ViewKey; resolve(): void; reject(error: unknown): void }[] = [];
  const clickHandler = (key: ViewKey) => new Promise<void>((resolve, reject) => calls.push({ key, resolve, reject }));
  return { calls, clickHandler };
}

// English texts without a host to list language files.
const english = { t: (text: string) => text, dict: LocaleDictionary.obj(), enumerateLocales: async () => [], updateDict: async () => {} };

const settled = () => new Promise((done) => setTimeout(done));

describe("the menu pane", () => {
  it("closes after an item only once its handler has finished, and stays open when it fails", async () => {
    const { calls, clickHandler } = pendingHandler();
    const { unmount } = render(() => (
      <I18nContext.Provider value={english}>
        <MenuPane clickHandler={clickHandler} />
      </I18nContext.Provider>
    ));
    const closedIcon = toggle().innerHTML;

    fireEvent.click(toggle());
    expect(document.activeElement).toBe(overlay());
    expect(toggle().innerHTML).not.toBe(closedIcon);
    fireEvent.click(screen.getByText("Report Table"));
    await settled();
    expect(calls.map((call) => call.key)).toEqual(["table"]);
    expect(overlay()).not.toBeNull();
    calls[0].resolve();
    await settled();
    expect(overlay()).toBeNull();
    expect(toggle().innerHTML).toBe(closedIcon);

    fireEvent.click(toggle());
    fireEvent.click(screen.getByText("Config"));
    calls[1].reject(new Error("refused"));
    await settled();
    expect(calls[1].key).toBe("config");
    expect(overlay()).not.toBeNull();
    unmount();
  });
});
