import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { placeProgram, startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests, type Recording } from "../../test/recording-transport";
import { LocaleDictionary, translate } from "./locale-dictionary";

describe("dictionary lookup", () => {
  const dict = {
    General: { English: "Deutsch", Cancel: "Abbrechen" },
    Menu: { "Report Table": "Berichtstabelle (Menü)" },
    Table: { "Report Table": "Berichtstabelle", Date: 5 },
  };

  it.each([
    ["Cancel", "General", "Abbrechen"],
    ["Report Table", "Menu", "Berichtstabelle (Menü)"],
    ["Report Table", "Table", "Berichtstabelle"],
    ["Cancel", "Config", "Cancel"],
    ["cancel", "General", "cancel"],
    ["Date", "Table", "Date"],
    ["Save", "Summary", "Save"],
  ] as const)("%j in %s gives %j", (text, section, shown) => {
    expect(translate(dict, text, section)).toBe(shown);
  });

  it.each([[undefined], [null], [{}], [[]], ["Cancel"], [{ General: "Cancel" }], [{ General: null }]])(
    "a dictionary %j translates nothing",
    (odd) => {
      expect(translate(odd, "Cancel", "General")).toBe("Cancel");
    },
  );

  it("ignores texts reached only through the prototype", () => {
    expect(translate({}, "toString", "General")).toBe("toString");
    expect(translate({ General: {} }, "constructor", "General")).toBe("constructor");
  });

  it("shows English texts while English is the language", () => {
    const english = new LocaleDictionary();
    expect(english.getLocale()).toBe("en");
    expect(english.dict()).toBeUndefined();
    expect(english.t("Cancel", "General")).toBe("Cancel");
  });
});

describe("language files in the program's lang folder", () => {
  let programFolder: string;
  let host: HeadlessHost;
  let requests: Recording;
  let dictionary: LocaleDictionary;
  const lang = () => join(programFolder, "lang");
  const languageFile = (locale: string, content: string) => {
    mkdirSync(lang(), { recursive: true });
    writeFileSync(join(lang(), `${locale}.json`), content);
  };
  const browserLanguages = (...languages: string[]) => vi.spyOn(navigator, "languages", "get").mockReturnValue(languages);
  const messages = () => requests.logLines().map((line) => [line.level, line.message]);

  beforeAll(() => {
    programFolder = mkdtempSync(join(tmpdir(), "vardeko-program-"));
    host = startHeadlessHost(undefined, placeProgram(programFolder));
    requests = recordRequests(host.transport);
  });
  afterAll(async () => {
    await host.dispose();
    rmSync(programFolder, { recursive: true, force: true });
  });
  beforeEach(() => {
    rmSync(lang(), { recursive: true, force: true });
    dictionary = new LocaleDictionary();
    requests.clear();
    browserLanguages("en-US", "en");
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("without a lang folder chooses no language and shows English", async () => {
    expect(await dictionary.setLocale("de")).toBe("");
    expect(messages()).toEqual([
      [4, expect.stringMatching(/^\[enumerateLangResources\] Error in resource enumeration : \[enumerateResources\] Exception string : ./)],
      [3, "[setLocale] 0 locales"],
      [3, "[setLocale] initialized because no locale found."],
    ]);
    expect(dictionary.t("Save", "Config")).toBe("Save");
  });

  it("takes the configured language when its file is there, without asking the web view", async () => {
    languageFile("de", '{"General":{"English":"Deutsch"},"Config":{"Save":"Speichern"}}');
    languageFile("fr", '{"General":{"English":"Français"}}');
    browserLanguages("fr-CA");
    expect(await dictionary.setLocale("de")).toBe("de");
    expect(messages().at(-1)).toEqual([3, "[setLocale] loaded and set locale parameter de"]);
    expect(dictionary.t("Save", "Config")).toBe("Speichern");
    expect(dictionary.t("Save", "General")).toBe("Save");
  });

  it("falls back to the web view's languages, cut at their last dash", async () => {
    languageFile("fr", '{"General":{"English":"Français"},"Config":{"Save":"Enregistrer"}}');
    browserLanguages("fr-CA", "de");
    expect(await dictionary.setLocale("de")).toBe("fr");
    expect(messages()).toEqual([
      [3, "[setLocale] 1 locales"],
      [3, "[setLocale] loaded and set locale fr from browser locales"],
    ]);
    expect(dictionary.t("Save", "Config")).toBe("Enregistrer");
  });

  it("offers English and the languages that name themselves", async () => {
    languageFile("de", '{"General":{"English":"Deutsch"}}');
    languageFile("nn", '{"General":{"Cancel":"Avbryt"}}');
    languageFile("xx", "{");
    languageFile("DE", '{"General":{"English":"upper case"}}');
    writeFileSync(join(lang(), "notes.JSON"), '{"General":{"English":"not a language file"}}');
    const entries = await dictionary.enumerateLocales();
    expect(entries[0]).toEqual({ locale: "en", name: "English" });
    expect(entries.slice(1).sort((x, y) => x.locale.localeCompare(y.locale))).toEqual([
      { locale: "de", name: "Deutsch" },
      { locale: "DE", name: "upper case" },
    ]);
    expect(messages()).toEqual([[4, expect.stringMatching(/^\[tryLoadLocaleResource\] Error in parsing resource\[xx\] : \[Error\] SyntaxError \(/)]]);

    browserLanguages("nn-NO");
    expect(await dictionary.setLocale("")).toBe("nn");
    expect(dictionary.t("Cancel", "General")).toBe("Avbryt");
  });

  it.each([
    ["null", "null", "[trySetLocale] Resource [de] was empty."],
    ["empty", "", "[tryLoadLocaleResource] resource[de] not found"],
    ["with a byte-order mark", '\ufeff{"Config":{"Save":"Speichern"}}', expect.stringMatching(/^\[Error\] SyntaxError \(/)],
  ])("does not take a file that is %s", async (_, content, error) => {
    languageFile("de", content);
    expect(await dictionary.trySetLocale("de")).toEqual({ error });
    expect(await dictionary.setLocale("de")).toBe("");
    expect(dictionary.t("Save", "Config")).toBe("Save");
  });

  it("takes a file of an empty object, which translates nothing", async () => {
    languageFile("de", "{}");
    expect(await dictionary.setLocale("de")).toBe("de");
    expect(dictionary.t("Save", "Config")).toBe("Save");
  });

  it("reads no file for English or for the current language", async () => {
    languageFile("de", '{"Config":{"Save":"Speichern"}}');
    await dictionary.setLocale("de");
    requests.clear();
    expect(await dictionary.setLocale("de")).toBe("de");
    expect(await dictionary.setLocale("en")).toBe("en");
    expect(requests.sent).toEqual([]);
    expect(dictionary.t("Save", "Config")).toBe("Save");
  });
});
