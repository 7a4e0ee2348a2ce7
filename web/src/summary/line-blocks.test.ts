import { describe, expect, it } from "vitest";

import { blocksOf } from "./line-blocks";

describe("the blocks of a long table", () => {
  it.each([
    [0, []],
    [3, [3]],
    [4, [4]],
    [9, [4, 4, 1]],
  ])("cuts %i lines into blocks of four as %j", (count, sizes) => {
    const lines = Array.from({ length: count }, (_, index) => index);
    const blocks = blocksOf(lines, 4);
    expect(blocks.map((block) => block.length)).toEqual(sizes);
    expect(blocks.flat()).toEqual(lines);
  });
});
