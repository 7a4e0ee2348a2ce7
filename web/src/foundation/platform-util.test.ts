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

describe("operating system and browser from the user agent", () => {
  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15", "Linux", "Safari"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0", "Windows", "Edge"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36", "Windows", "Chrome"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 OPR/115.0.0.0", "Windows", "Opera"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10.15; rv:133.0) Gecko/20100101 Firefox/133.0", "macOS", "Firefox"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.1 Safari/605.1.15", "macOS", "Safari"],
    ["Mozilla/5.0 (iPhone; CPU iPhone OS 18_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) CriOS/131.0.6778.73 Mobile/15E148 Safari/604.1", "iOS", "Chrome"],
    ["Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Mobile Safari/537.36", "Android", "Chrome"],
    ["Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36", "ChromeOS", "Chrome"],
    ["curl/8.5.0", "unknown", "unknown"],
  ])("%s", (userAgent, os, browser) => {
    expect(PlatformUtil.estimateOSAndBrowser(userAgent)).toEqual({ os, browser });
    expect(PlatformUtil.isMac(userAgent)).toBe(os === "macOS");
  });
});
