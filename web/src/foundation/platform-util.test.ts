import { afterEach, describe, expect, it, vi } from "vitest";

import { PlatformUtil } from "./platform-util";

function browser(languages: string[] | undefined, language: string) {
  vi.spyOn(navigator, "languages", "get").mockReturnValue(languages as readonly string[]);
  vi.spyOn(navigator, "language", "get").mockReturnValue(language);
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("locale candidates", () => {
  it.each([
    [["zh-Hant-TW", "en"], "fr", ["zh-Hant-TW", "zh-Hant", "zh"]],
    [["en-US"], "fr", ["en-US", "en"]],
    [["ja"], "fr", ["ja"]],
    [[], "fr-CA", ["fr-CA", "fr"]],
    [undefined, "de", ["de"]],
    [[], "", []],
  ])("preferred %j with language %j give %j", (languages, language, candidates) => {
    browser(languages, language);
    expect(PlatformUtil.enumerateBrowserPrimaryLocaleCandidates()).toEqual(candidates);
  });
});

describe("platform and newline", () => {
  it.each([
    [{ platform: "Windows" }, "Linux x86_64", "Windows", "\r\n"],
    [undefined, "Win32", "Win32", "\r\n"],
    [{ platform: "" }, "Linux x86_64", "Linux x86_64", "\n"],
    [undefined, "MacIntel", "MacIntel", "\n"],
    [undefined, "", "unknown", "\n"],
  ])("client hints %j and platform %j give %j, lines ending in %j", (hints, platform, text, newline) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
    Object.defineProperty(navigator, "userAgentData", { value: hints, configurable: true });
    try {
      expect(PlatformUtil.getPlatformString()).toBe(text);
      expect(PlatformUtil.getNewlineString()).toBe(newline);
    } finally {
      delete (navigator as { userAgentData?: unknown }).userAgentData;
    }
  });
});
