// The page-side benchmarks in bench/: they print figures and assert nothing.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: "..",
    include: ["bench/*.bench.ts"],
    environment: "node",
    fileParallelism: false,
  },
});
