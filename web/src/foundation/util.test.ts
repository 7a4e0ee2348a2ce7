import { describe, expect, it, vi } from "vitest";

import { Util } from "./util";

class Sample {}

describe("Util.errorInfo", () => {
  it.each([
    ["a text, unchanged", "Command sql|execute not allowed by ACL", "Command sql|execute not allowed by ACL"],
    ["a type error", new TypeError("x"), "[Error] TypeError (x)"],
    ["a DOM exception", new DOMException("gone", "NotFoundError"), "[DOMException] NotFoundError (gone)"],
    ["undefined", undefined, "[undefined] undefined"],
    ["null", null, "[null] null"],
    ["a number", 42, "[number] 42"],
    ["a plain object", { a: [1, "b"] }, '[Object] {"a":[1,"b"]}'],
    ["a list", [1, 2], "[Array] [1,2]"],
    ["a class instance", new Sample(), "[Sample] {}"],
    ["a bigint, which has no JSON text", 5n, "[bigint] 5"],
  ])("of %s", (_, value, text) => {
    expect(Util.errorInfo(value)).toBe(text);
  });

  it("names a JSON parse failure", () => {
    let failure: unknown;
    try {
      JSON.parse("{");
    } catch (error) {
      failure = error;
    }
    expect(Util.errorInfo(failure)).toMatch(/^\[Error\] SyntaxError \(.+\)$/);
  });
});

describe("Util type tests and access", () => {
  it("tells texts and numbers apart", () => {
    expect([Util.isString(""), Util.isString(null), Util.isString(undefined), Util.isString(5)]).toEqual([
      true,
      false,
      false,
      false,
    ]);
    expect([Util.isNumber(NaN), Util.isNumber(-Infinity), Util.isNumber("30")]).toEqual([true, true, false]);
    expect([Util.isArray([]), Util.isArray({ length: 0 })]).toEqual([true, false]);
    expect(Util.typeName(function named() {})).toBe("named");
  });

  it("reads own properties only", () => {
    const inherited = Object.create({ section: 1 });
    expect(Util.tryGet(inherited, "section")).toBeUndefined();
    expect(Util.tryGet({ section: 2 }, "section")).toBe(2);
    expect(Util.tryGet(null, "section")).toBeUndefined();
    expect(Util.tryGet(undefined, "section")).toBeUndefined();
  });

  it("parses JSON without throwing", () => {
    expect(Util.parseJSON('[{"domain":"a"}]')).toEqual([{ domain: "a" }]);
    expect(Util.parseJSON("null")).toBeNull();
    expect(Util.parseJSON("{")).toBeUndefined();
  });
});

describe("Util.parseToFiniteInt", () => {
  it.each([
    ["12", 12],
    ["12 apples", 12],
    [" \n42abc", 42],
    ["-3", -3],
    ["+7", 7],
    ["1e3", 1],
    ["9".repeat(400), undefined],
    ["abc", undefined],
    ["", undefined],
    [3.9, 3],
    [-3.9, -3],
    [NaN, undefined],
    [Infinity, undefined],
    [null, undefined],
    [{}, undefined],
  ])("of %j gives %j", (value, result) => {
    expect(Util.parseToFiniteInt(value)).toBe(result);
  });
});

describe("Util.makeTextForCsvCell", () => {
  it.each([
    ['a"b"c', '"a""b""c"'],
    [null, '""'],
    [undefined, '""'],
    [5, '"5"'],
    ["x,y\nz", '"x,y\nz"'],
  ])("of %j gives %j", (value, cell) => {
    expect(Util.makeTextForCsvCell(value)).toBe(cell);
  });
});

describe("fixed-width numbers", () => {
  it.each([
    [5, 2, "05"],
    [7, 3, "007"],
    [5, 3, "005"],
    [2024, 2, "2024"],
    [10000, 4, "10000"],
    [-5, 2, "-05"],
    [0, 0, "0"],
    [4.6, 1.6, "05"],
  ])("%d at width %d gives %s", (n, width, text) => {
    expect(Util.toStringFixedWidth(n, width)).toBe(text);
  });

  it("counts the digits of the nearest integer; zero has none", () => {
    expect([Util.numberOfDigits(999.6), Util.numberOfDigits(-12), Util.numberOfDigits(0)]).toEqual([4, 2, 0]);
  });
});

describe("local time texts", () => {
  const instant = new Date(2024, 4, 7, 13, 45, 1, 9);

  it.each([
    ["yyyy-MM-dd hh:mm:ss", "2024-05-07 13:45:01"],
    ["yyyy-MM-dd", "2024-05-07"],
    [undefined, "20240507-134501"],
    ["yy", "2024"],
    ["ss.fff", "01.009"],
    ["no tokens", "no tokens"],
    ["dd dd", "07 dd"],
    ["$&mm", "$&45"],
  ])("format %j gives %j", (format, text) => {
    expect(Util.makeLocalTimeString(instant, format)).toBe(text);
  });

  it("formats the current time without a date, and timestamps like dates", () => {
    vi.useFakeTimers({ now: instant });
    try {
      expect(Util.makeLocalTimeString()).toBe("20240507-134501");
    } finally {
      vi.useRealTimers();
    }
    expect(Util.makeLocalTimeStringFromTimestamp(instant.getTime(), "hh:mm")).toBe("13:45");
  });
});

describe("Util.makeFirstTimestamp", () => {
  const given = new Date(2024, 2, 31, 15, 0, 0, 500);

  it.each([
    ["year", new Date(2024, 0, 1)],
    ["month", new Date(2024, 2, 1)],
    ["day", new Date(2024, 2, 31)],
  ] as const)("finds the start of the %s and leaves the date alone", (range, start) => {
    expect(Util.makeFirstTimestamp(given, range)).toEqual(start);
    expect(Util.makeFirstTimestamp(given.getTime(), range)).toEqual(start);
    expect(given).toEqual(new Date(2024, 2, 31, 15, 0, 0, 500));
  });

  it("refuses another range", () => {
    expect(() => Util.makeFirstTimestamp(given, "week" as never)).toThrow('[makeFirstTimestamp] illegal parameter "range"');
  });
});

describe("locale formatting", () => {
  const march = new Date(2024, 2, 15);

  it("falls back to the default locale when the locale is refused", () => {
    const fallback = new Intl.DateTimeFormat(undefined, { month: "short" }).format(march);
    expect(Util.makeDateTimeFormat("", { month: "short" })(march)).toBe(fallback);
    expect(Util.makeDateTimeFormat("en", { month: "short" })(march)).toBe("Mar");
  });

  it("names the months of a locale, or numbers them", () => {
    expect(Util.enumerateMonthNames("en").slice(0, 3)).toEqual(["Jan", "Feb", "Mar"]);
    expect(Util.enumerateMonthNames("")).toEqual(["1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"]);
  });
});

describe("Util.trimSpacesFromNode", () => {
  const parse = (xml: string) => new DOMParser().parseFromString(xml, "application/xml").documentElement;

  it("trims text at every depth and removes text that was only white space", () => {
    const root = parse("<feedback>\n  <a>\u00a0 x y \t</a>\r\n  <b> \n </b><c><d>\u2028z\u2029</d></c>\n</feedback>");
    Util.trimSpacesFromNode(root);
    expect(new XMLSerializer().serializeToString(root)).toBe("<feedback><a>x y</a><b/><c><d>z</d></c></feedback>");
    expect(root.childNodes[1].childNodes.length).toBe(0);
  });

  it("leaves CDATA sections and comments alone, and a text without a parent in place", () => {
    const root = parse("<a><![CDATA[  kept  ]]><!--  note  --></a>");
    Util.trimSpacesFromNode(root);
    expect(root.firstChild?.textContent).toBe("  kept  ");
    expect(root.lastChild?.textContent).toBe("  note  ");
    const loose = document.createTextNode("   ");
    Util.trimSpacesFromNode(loose);
    expect(loose.textContent).toBe("   ");
  });
});
