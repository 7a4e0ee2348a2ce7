// @vitest-environment node
import { describe, expect, it } from "vitest";
import postcss from "postcss";
import tailwindcss from "tailwindcss";
import config from "../tailwind.config";

async function compile(html: string): Promise<string> {
  const result = await postcss([
    tailwindcss({ ...config, content: [{ raw: html, extension: "html" }] }),
  ]).process("@tailwind utilities;", { from: undefined });
  return result.css;
}

describe("table-cell variant", () => {
  it("reaches header cells before data cells, deep rows before shallow ones", async () => {
    const css = await compile('<table class="table-cell:p-1"></table>');
    const selectors = [...css.matchAll(/^([^{}]+?)\s*\{/gm)].map((m) => m[1].trim());
    const table = selectors.filter((s) => s.startsWith(".table-cell\\:p-1"));
    expect(table.join(",").split(/\s*,\s*/)).toEqual([
      ".table-cell\\:p-1 > * > * > th",
      ".table-cell\\:p-1 > * > th",
      ".table-cell\\:p-1 > * > * > td",
      ".table-cell\\:p-1 > * > td",
    ]);
    expect(css).toContain("padding: 0.25rem");
  });

  it("leaves the display utility of the same name alone", async () => {
    const css = await compile('<div class="table-cell"></div>');
    expect(css).toMatch(/\.table-cell\s*\{\s*display: table-cell/);
  });
});
