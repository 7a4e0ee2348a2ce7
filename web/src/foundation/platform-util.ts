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

export const PlatformUtil = {
  getNewlineString,
  enumerateBrowserPrimaryLocaleCandidates,
  getBrowserPrimaryLocale,
  getPlatformString,
};
