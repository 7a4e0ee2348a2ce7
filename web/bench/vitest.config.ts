// Benchmarks run as Vitest files of their own, apart from the test suites; each prints its figures.
import { defineConfig, mergeConfig } from "vitest/config";
import base from "../vite.config";

export default mergeConfig(
  base,
  defineConfig({
    test: {
      include: ["bench/**/*.bench.ts"],
      testTimeout: 30 * 60 * 1000,
      hookTimeout: 5 * 60 * 1000,
    },
  }),
);
