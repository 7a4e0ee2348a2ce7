import { describe, expect, it } from "vitest";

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
