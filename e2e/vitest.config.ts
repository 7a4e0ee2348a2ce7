import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    // One program at a time: each test owns the display's only window.
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
