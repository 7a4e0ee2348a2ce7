import { afterEach, describe, expect, it } from "vitest";

import { FileUtil } from "./file-util";

function separator(pathSeparator: string) {
  globalThis.__VARDEKO__ = { windowLabel: "main", webviewLabel: "main", pathSeparator, pathDelimiter: ";" };
}

describe("FileUtil.combine", () => {
  afterEach(() => {
    globalThis.__VARDEKO__ = undefined;
  });

  it.each([
    ["\\", ["C:\\reports", "a.xml"], "C:\\reports\\a.xml"],
    ["\\", ["D:\\", "a.xml"], "D:\\a.xml"],
    ["\\", ["", "a.xml"], "a.xml"],
    ["\\", ["a/", "b"], "a/b"],
    ["\\", ["a", "\\b"], "a\\\\b"],
    ["\\", ["a", "", "b"], "a\\b"],
    ["/", [], ""],
    ["/", ["/home/me", "in", "a.xml"], "/home/me/in/a.xml"],
    ["/", ["/", "a.xml"], "/a.xml"],
  ])("with separator %j joins %j into %j", (sep, parts, path) => {
    separator(sep);
    expect(FileUtil.combine(...parts)).toBe(path);
  });
});
