// What the page needs to know about the platform under the web view.

interface NavigatorWithClientHints extends Navigator {
  userAgentData?: { platform?: string };
}

function getPlatformString(): string {
  const nav = navigator as NavigatorWithClientHints;
  return nav.userAgentData?.platform || nav.platform || "unknown";
}

function getNewlineString(): string {
  return getPlatformString().toLowerCase().includes("win") ? "\r\n" : "\n";
}

function getBrowserPrimaryLocale(): string | undefined {
  const languages = navigator.languages;
  if (languages && languages.length > 0) return languages[0];
  return navigator.language || undefined;
}

/** The primary locale, then the same cut at its last "-", again and again: zh-Hant-TW, zh-Hant, zh. */
function enumerateBrowserPrimaryLocaleCandidates(): string[] {
  const primary = getBrowserPrimaryLocale();
  if (!primary) return [];
  const candidates = [primary];
  for (let last = primary; last.includes("-"); ) {
    last = last.slice(0, last.lastIndexOf("-"));
    candidates.push(last);
  }
  return candidates;
}

// Guesses from the user-agent text, first match wins. The order matters: Edge and Opera carry
// "Chrome/" too, Chrome and every iOS browser carry "Safari/", and iPadOS presents itself as a Mac.
const OS_PATTERNS: [RegExp, string][] = [
  [/Windows/, "Windows"],
  [/iPhone|iPad|iPod/, "iOS"],
  [/Macintosh|Mac OS X/, "macOS"],
  [/Android/, "Android"],
  [/CrOS/, "ChromeOS"],
  [/Linux|X11/, "Linux"],
];

const BROWSER_PATTERNS: [RegExp, string][] = [
  [/Edg(e|A|iOS)?\//, "Edge"],
  [/OPR\/|Opera/, "Opera"],
  [/Firefox\/|FxiOS\//, "Firefox"],
  [/Chrome\/|CriOS\//, "Chrome"],
  [/Safari\//, "Safari"],
];

function firstMatch(patterns: [RegExp, string][], userAgent: string): string {
  return patterns.find(([pattern]) => pattern.test(userAgent))?.[1] ?? "unknown";
}

function estimateOS(userAgent = navigator.userAgent): string {
  return firstMatch(OS_PATTERNS, userAgent);
}

function estimateBrowser(userAgent = navigator.userAgent): string {
  return firstMatch(BROWSER_PATTERNS, userAgent);
}

function estimateOSAndBrowser(userAgent = navigator.userAgent): { os: string; browser: string } {
  return { os: estimateOS(userAgent), browser: estimateBrowser(userAgent) };
}

function isMac(userAgent = navigator.userAgent): boolean {
  return estimateOS(userAgent) === "macOS";
}

export const PlatformUtil = {
  getNewlineString,
  enumerateBrowserPrimaryLocaleCandidates,
  getBrowserPrimaryLocale,
  getPlatformString,
  estimateOS,
  estimateBrowser,
  estimateOSAndBrowser,
  isMac,
};
