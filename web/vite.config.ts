/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import solid from "vite-plugin-solid";

export default defineConfig({
  base: "/",
  plugins: [solid()],
  // The host serves dist/ as it is; nothing is copied in besides the bundle.
  publicDir: false,
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    // The icon is linked from index.html and must stay a file of its own.
    assetsInlineLimit: 0,
    sourcemap: false,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        // One script for the whole page: the host loads it from disk, where
        // extra chunks gain nothing.
        inlineDynamicImports: true,
      },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["test/setup.ts"],
    // Page tests talk to a real host process; on a loaded or two-core machine its answers take
    // longer than the defaults allow, and a slow answer is no fault of the page.
    testTimeout: 30_000,
    hookTimeout: 30_000,
    // The icons' package names its CommonJS build first, which loads Solid's server build beside the
    // browser build the tests use; its module build goes through Vite like the page's own code.
    alias: [{ find: /^phosphor-solid$/, replacement: "phosphor-solid/dist/index.esm.js" }],
  },
});
