import { describe, expect, it } from "vitest";

import { configurationFromStored, DEFAULT_CONFIGURATION, makeDefaultConfiguration } from "./configuration";
import { DomainConfigUtil } from "./domain-config";

const example = { pathSource: "/in/example", pathProcessed: "/done/example", serverAddresses: "192.0.2.1\n192.0.2.2" };
const defaults = { locale: "", daysToShow: 30, domainToShow: "", configOnDomain: {} };

describe("loading a stored configuration", () => {
  it.each([
    ["nothing stored", undefined],
    ["a stored null", null],
    ["a value that is no object", "config"],
    ["a list", [example]],
    ["daysToShow as text", { locale: "de", daysToShow: "30", domainToShow: "", configOnDomain: { "example.com": example } }],
    ["a locale that is no text", { locale: 1, daysToShow: 30, domainToShow: "", configOnDomain: { "example.com": example } }],
    ["no domainToShow", { locale: "", daysToShow: 30, configOnDomain: { "example.com": example } }],
    ["a chosen locale without domains", { locale: "de", daysToShow: 60, domainToShow: "", configOnDomain: {} }],
    ["no configOnDomain", { locale: "de", daysToShow: 60, domainToShow: "" }],
    ["a configOnDomain that is a list", { locale: "", daysToShow: 60, domainToShow: "", configOnDomain: [example] }],
    ["only unusable domains", { locale: "de", daysToShow: 60, domainToShow: "", configOnDomain: { a: null, b: 5 } }],
  ])("%s gives the defaults", (_, stored) => {
    expect(configurationFromStored(stored)).toEqual(defaults);
  });

  it("keeps the usable domains in the store's order and drops the rest", () => {
    const stored = {
      locale: "de",
      daysToShow: 3,
      domainToShow: "b.example",
      configOnDomain: {
        "a.example": { ...example, fourth: "dropped" },
        "b.example": { pathSource: "/in", pathProcessed: "/done" },
        "c.example": null,
        "d.example": { ...example, serverAddresses: 7 },
        "e.example": example,
      },
      other: "ignored",
    };
    const loaded = configurationFromStored(stored);
    expect(loaded).toEqual({
      locale: "de",
      daysToShow: 3,
      domainToShow: "b.example",
      configOnDomain: { "a.example": example, "e.example": example },
    });
    expect(Object.keys(loaded.configOnDomain)).toEqual(["a.example", "e.example"]);
    expect(loaded.configOnDomain["e.example"]).not.toBe(example);
  });

  it.each(["__proto__", "constructor", "prototype", "toString", "hasOwnProperty"])(
    "keeps a domain named %s as an entry like any other",
    (name) => {
      // Parsed as the host's answer is: "__proto__" arrives as a member, not as the prototype.
      const entry = JSON.stringify({ ...example, name: "kept out" });
      const stored = JSON.parse(`{"locale": "", "daysToShow": 30, "domainToShow": "", "configOnDomain": {"${name}": ${entry}, "z.example": ${entry}}}`);
      const { configOnDomain } = configurationFromStored(stored);
      expect(Object.keys(configOnDomain)).toEqual([name, "z.example"]);
      expect(configOnDomain[name]).toEqual(example);
    },
  );

  it("hands out defaults that edits cannot reach", () => {
    const first = makeDefaultConfiguration();
    first.configOnDomain["example.com"] = example;
    first.locale = "de";
    expect(makeDefaultConfiguration()).toEqual(defaults);
    expect(DEFAULT_CONFIGURATION).toEqual(defaults);
  });
});

describe("DomainConfigUtil", () => {
  it("makes and copies the three fields only", () => {
    expect(DomainConfigUtil.makeDefault()).toEqual({ pathSource: "", pathProcessed: "", serverAddresses: "" });
    const copy = DomainConfigUtil.duplicate({ ...example, extra: 1 } as never);
    expect(copy).toEqual(example);
  });

  it.each([
    [example, true],
    [{ ...example, serverAddresses: "\n" }, true],
    [{ ...example, pathProcessed: "" }, false],
    [undefined, false],
  ])("judges %j legitimate: %s", (config, legit) => {
    expect(DomainConfigUtil.isLegitDomainConfig(config)).toBe(legit);
  });

  it.each([
    [example, { ...example }, true],
    [example, { ...example, serverAddresses: "192.0.2.1\n192.0.2.2 " }, false],
    [example, undefined, false],
    [undefined, undefined, false],
  ])("compares %j and %j: %s", (a, b, same) => {
    expect(DomainConfigUtil.areSame(a, b)).toBe(same);
  });
});
