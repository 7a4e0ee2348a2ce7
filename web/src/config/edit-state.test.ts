import { describe, expect, it } from "vitest";

import { makeDomainMap } from "../foundation/configuration";
import { canSave, modeOf, resetState, usedElsewhere, type EditState } from "./edit-state";

const a = { pathSource: "/srv/dmarc/a/in", pathProcessed: "/srv/dmarc/a/done", serverAddresses: "192.0.2.1" };
const b = { pathSource: "/srv/dmarc/b", pathProcessed: "/srv/dmarc/b", serverAddresses: "198.51.100.7\n198.51.100.8" };
const domains = makeDomainMap([
  ["a.example", a],
  ["b.example", b],
]);

describe("usedElsewhere", () => {
  it.each([
    ["another domain's source folder", "a.example", "/srv/dmarc/b", true],
    ["another domain's processed folder", "b.example", "/srv/dmarc/a/done", true],
    ["the current domain's own folder", "a.example", "/srv/dmarc/a/in", false],
    ["a folder of the current domain while adding, before a new name is reported", "b.example", "/srv/dmarc/b", false],
    ["a folder of a stored domain once a new name is reported", "c.example", "/srv/dmarc/b", true],
    ["another letter case", "a.example", "/srv/dmarc/B", false],
    ["a trailing separator", "a.example", "/srv/dmarc/b/", false],
    ["a folder inside another domain's folder", "a.example", "/srv/dmarc/b/2025", false],
    ["an empty path", "c.example", "", false],
  ])("%s: %s", (_, currentDomain, path, used) => {
    expect(usedElsewhere(domains, currentDomain, path)).toBe(used);
  });

  it("looks only at stored entries, whatever the names", () => {
    const special = makeDomainMap([
      ["__proto__", a],
      ["constructor", b],
    ]);
    expect(usedElsewhere(special, "constructor", a.pathProcessed)).toBe(true);
    expect(usedElsewhere(special, "__proto__", a.pathProcessed)).toBe(false);
    expect(usedElsewhere(makeDomainMap(), "", "/srv")).toBe(false);
  });
});

const c = { pathSource: "/srv/dmarc/c/in", pathProcessed: "/srv/dmarc/c/done", serverAddresses: "203.0.113.5" };
const editing = (currentDomain: string, editedConfig = a): EditState => ({ adding: false, currentDomain, editedConfig });
const adding = (currentDomain: string, editedConfig = c): EditState => ({ adding: true, currentDomain, editedConfig });

describe("canSave", () => {
  it.each<[string, EditState, boolean]>([
    ["a stored domain as it is", editing("a.example"), true],
    ["a stored domain with new addresses", editing("a.example", { ...a, serverAddresses: "192.0.2.9" }), true],
    ["a stored domain taking another's folder", editing("a.example", { ...a, pathProcessed: b.pathSource }), false],
    ["a stored domain with one folder as both", editing("a.example", { ...a, pathProcessed: a.pathSource }), true],
    ["a stored domain with its addresses cleared", editing("a.example", { ...a, serverAddresses: "" }), false],
    ["a new name with everything set", adding("c.example"), true],
    ["a new name with no folder for finished reports", adding("c.example", { ...c, pathProcessed: "" }), false],
    ["a new name with no source folder", adding("c.example", { ...c, pathSource: "" }), false],
    ["a new name with no addresses", adding("c.example", { ...c, serverAddresses: "" }), false],
    ["a new name with a line feed for addresses", adding("c.example", { ...c, serverAddresses: "\n" }), true],
    ["no name reported yet", adding(""), false],
    ["no new name reported yet, the current domain still stored", adding("a.example"), false],
    ["a new name equal to a stored one", adding("b.example"), false],
    ["a new name differing from a stored one in case", adding("B.example"), true],
    ["a new name taking a stored domain's folder", adding("c.example", { ...c, pathSource: a.pathSource }), false],
    ["a new name taking a folder only like a stored one", adding("c.example", { ...c, pathSource: `${a.pathSource}/` }), true],
    ["a new name that every object has", adding("constructor"), true],
    ["a new name that is the prototype's", adding("__proto__"), true],
  ])("%s: %s", (_, state, expected) => {
    expect(canSave(domains, state)).toBe(expected);
  });
});

describe("the mode", () => {
  it.each<[string, EditState, string]>([
    ["a stored domain as it is", editing("b.example", b), "viewing"],
    ["a stored domain with a changed folder", editing("b.example", { ...b, pathSource: "/srv/other" }), "modified"],
    ["a stored domain with addresses edited back", editing("b.example", { ...b, serverAddresses: "198.51.100.7\n198.51.100.8" }), "viewing"],
    ["a name that is not stored", editing("c.example", c), "viewing"],
    ["a name every object has, not stored", editing("constructor", c), "viewing"],
    ["adding", adding("a.example", a), "adding"],
  ])("%s: %s", (_, state, mode) => {
    expect(modeOf(domains, state)).toBe(mode);
  });
});

describe("resetting the form", () => {
  it("shows the current domain's stored values, else the first domain's", () => {
    const edited = { ...b, serverAddresses: "edited" };
    expect(resetState(domains, { adding: true, currentDomain: "b.example", editedConfig: edited })).toEqual(editing("b.example", b));
    expect(resetState(domains, adding("c.example"))).toEqual(editing("a.example", a));
  });

  it("hands out a copy, so edits never reach the stored entry", () => {
    const reset = resetState(domains, editing("a.example", c));
    expect(reset.editedConfig).not.toBe(a);
  });

  it("keeps the form as it is while no domain is stored", () => {
    expect(resetState(makeDomainMap(), adding("c.example"))).toEqual(editing("c.example", c));
  });
});
