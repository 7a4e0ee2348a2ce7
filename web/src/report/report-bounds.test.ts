import { describe, expect, it } from "vitest";

import { holdsTooMuchMarkup, MAX_REPORT_MARKUP } from "./report-bounds";

describe("the markup count of a report text", () => {
  const bound = MAX_REPORT_MARKUP;
  it.each([
    { name: "empty elements at the bound", text: "<a/>".repeat(bound), past: false },
    { name: "empty elements past it", text: "<a/>".repeat(bound + 1), past: true },
    { name: "elements with their end tags at the bound", text: "<a>".repeat(bound) + "</a>".repeat(bound), past: false },
    { name: "comments and processing instructions past it", text: "<!---->".repeat(bound / 2) + "<?p?>".repeat(bound / 2 + 1), past: true },
  ])("counts $name", ({ text, past }) => {
    expect(holdsTooMuchMarkup(text)).toBe(past);
  });
});
