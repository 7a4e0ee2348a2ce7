// Runs the page's report import code inside the program's web view, the engine the user has.
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";

import type { WebDriver } from "selenium-webdriver";

import type { ReportSummary } from "../web/test/report-summary";

const esbuild = fileURLToPath(new URL("../web/node_modules/.bin/esbuild", import.meta.url));
const entry = fileURLToPath(new URL("./import-modules.entry.ts", import.meta.url));

let bundle: string | undefined;

// Bundled with the page's own build tools, once per test file.
function importModules(): string {
  bundle ??= execFileSync(esbuild, [entry, "--bundle", "--format=iife", "--target=es2022", "--log-level=warning"], {
    encoding: "utf8",
  });
  return bundle;
}

/** Brings the modules into the page (again after a reload); `window.__vardekoImport` holds them. */
export async function injectImportModules(driver: WebDriver): Promise<void> {
  await driver.manage().setTimeouts({ script: 120_000 });
  await driver.executeScript(importModules());
}

/** Runs `body` in the page as an async function of `modules` and `args`; gives its result, or throws its failure. */
export async function inPage<T>(driver: WebDriver, body: string, ...args: unknown[]): Promise<T> {
  const outcome: { value?: T; error?: string } = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = Array.from(arguments).slice(0, -1);
     (async (modules, ...args) => { ${body} })(window.__vardekoImport, ...args)
       .then((value) => done({ value }), (error) => done({ error: String(error) }));`,
    ...args,
  );
  if (outcome.error !== undefined) throw new Error(outcome.error);
  return outcome.value as T;
}

export function summarizeInPage(driver: WebDriver, text: string): Promise<ReportSummary> {
  return inPage(driver, "return modules.summarizeReport(args[0]);", text);
}
