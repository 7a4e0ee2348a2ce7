import { describe, expect, it } from "vitest";

import { markBidiControls } from "./bidi-marks";

describe("the marking of direction controls", () => {
  it.each([
    ["an override before a reversed name", "\u202emoc.elgoog", "<U+202E>moc.elgoog"],
    ["an address from a foreign server", "\u202e1.2.0.291", "<U+202E>1.2.0.291"],
    ["every embedding, override and isolate, and their ends", "\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069", "<U+202A><U+202B><U+202C><U+202D><U+202E><U+2066><U+2067><U+2068><U+2069>"],
    ["controls inside a text", "a\u2067b\u2069c", "a<U+2067>b<U+2069>c"],
    // Their neighbours, which change no order of their own, stay.
    ["the marks beside the ranges", "\u200f\u2029\u202f\u2065\u206a", "\u200f\u2029\u202f\u2065\u206a"],
    ["right-to-left letters", "שלום", "שלום"],
    ["combining marks", `e${"\u0301".repeat(8)}`, `e${"\u0301".repeat(8)}`],
    ["nothing", "", ""],
  ])("shows %s", (_, text, shown) => {
    expect(markBidiControls(text)).toBe(shown);
  });

  it("shows a missing value as nothing", () => {
    expect([markBidiControls(null), markBidiControls(undefined)]).toEqual(["", ""]);
  });
});
