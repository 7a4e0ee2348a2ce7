// The configuration page in the real program: domains added, changed and deleted through the native
// folder dialog, the settings file written by the back link or the window's close, and the language of
// its texts.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { By, Key, type WebDriver } from "selenium-webdriver";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { at, ConfigForm, openConfigPage } from "./config-form";
import { askToClose, windowsOfClass } from "./desktop";
import { homePerTest, programPath } from "./harness";
import { descendantsOf, webProcessesOf } from "./process-tree";
import { filesIn, writeReports } from "./report-folders";
import { writeSettings } from "./settings-file";

// Two program starts and a dozen dialogs, on a slow machine.
const SLOW_TEST_MS = 180_000;

const domainEntry = (folders: string, serverAddresses: string) => ({
  pathProcessed: join(folders, "done"),
  pathSource: join(folders, "in"),
  serverAddresses,
});

// The settings file as the host writes it: members by name, indented by two blanks, no final line end.
const settingsText = (configOnDomain: object, locale = "") =>
  JSON.stringify({ config: { configOnDomain, daysToShow: 30, domainToShow: "", locale } }, null, 2);

// A process that ended since the table was read, as a sandbox's helper may once its parent went.
function signalIfThere(pid: number, signal: NodeJS.Signals): void {
  try {
    process.kill(pid, signal);
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code !== "ESRCH") throw error;
  }
}

describe("the configuration page", () => {
  const run = homePerTest();
  let folders: string;
  const settingsFile = () => join(run.home.dataFolder, "vardeko.dat");
  const settings = () => readFileSync(settingsFile(), "utf8");
  const folderOf = (name: string) => {
    const folder = join(folders, name);
    mkdirSync(join(folder, "in"), { recursive: true });
    mkdirSync(join(folder, "done"), { recursive: true });
    return folder;
  };
  beforeEach(() => {
    // Outside the home: reachable only once picked in the dialog.
    folders = mkdtempSync(join(tmpdir(), "vardeko-e2e-domains-"));
  });
  afterEach(() => rmSync(folders, { recursive: true, force: true }));

  it("adds a domain in memory, writes it when left by its back link, and the next start loads it and imports from its folder", async () => {
    const { driver } = await run.start();
    const form = await openConfigPage(driver);

    expect(await form.text(at.nameRow)).toMatch(/^domain name\s*No domain exists\s*\+ Add$/);
    expect(await form.present(at.source)).toBe(false);
    expect(await form.present(at.processed)).toBe(false);
    expect(await form.present(at.addresses)).toBe(false);
    expect(await form.buttons()).toEqual({ add: true, save: false, right: "Delete", rightEnabled: false });

    await form.click(at.add);
    expect(await (await form.find(at.nameField)).getAttribute("value")).toBe("");
    expect(await form.buttons()).toEqual({ add: false, save: false, right: "Cancel", rightEnabled: true });

    const example = folderOf("example.org");
    await form.pickFolderTaken(at.source, join(example, "in"));
    expect(await form.enabled(at.save)).toBe(false);
    await form.pickFolderTaken(at.processed, join(example, "done"));
    expect(await form.enabled(at.save)).toBe(false);
    await form.typeAddresses("192.0.2.1", Key.ENTER, "192.0.2.2");
    expect(await form.enabled(at.save)).toBe(false);
    // The name counts once reported: on Enter or on leaving the field, not as it is typed.
    await (await form.find(at.nameField)).sendKeys("example.org");
    expect(await form.enabled(at.save)).toBe(false);
    await (await form.find(at.nameField)).sendKeys(Key.ENTER);
    await form.until(() => form.enabled(at.save), "Save enabled once all four are set");
    expect(await form.folderRow(at.source)).toEqual(["Folder (reports placed)", join(example, "in"), "Select"]);

    await form.click(at.save);
    await form.untilText(at.right, "Delete");
    expect(await form.domainNames()).toEqual(["example.org"]);
    expect(await form.shownDomain()).toBe("example.org");
    expect(await form.buttons()).toEqual({ add: true, save: false, right: "Delete", rightEnabled: true });
    // Saved in memory only.
    expect(existsSync(settingsFile()) && settings().includes("example.org")).toBe(false);

    // Followed inside the page: a reload would cut the write short.
    await driver.executeScript("window.__e2eSamePage = true");
    await form.click(at.backLink);
    const written = settingsText({ "example.org": domainEntry(example, "192.0.2.1\n192.0.2.2") });
    await form.until(async () => existsSync(settingsFile()) && settings() === written, "the settings file written");
    expect(await driver.getCurrentUrl()).toBe("app://localhost/");
    expect(await driver.executeScript("return window.__e2eSamePage")).toBe(true);

    await run.stop();
    expect(settings()).toBe(written);

    // The next start's summary page imports from the folder picked here, which stays granted.
    const [reportId] = writeReports(join(example, "in"), 1);
    const nextDriver = (await run.start()).driver;
    const next = new ConfigForm(nextDriver);
    await next.until(async () => filesIn(join(example, "done")).includes(`${reportId}.xml`), "the report imported and moved");
    expect(filesIn(join(example, "in"))).toEqual([]);

    await openConfigPage(nextDriver);
    await next.until(async () => (await next.domainNames()).length > 0, "the stored domain in the select");
    expect(await next.domainNames()).toEqual(["example.org"]);
    expect(await next.addresses()).toBe("192.0.2.1\n192.0.2.2");
    expect(await next.folderRow(at.processed)).toEqual(["Folder (for finished reports)", join(example, "done"), "Select"]);
  }, SLOW_TEST_MS);

  it("writes what was saved when the window closes after Save and Delete without the back link", async () => {
    const stored = folderOf("example.org");
    const added = folderOf("example.net");
    writeSettings(run.home, { configOnDomain: { "example.org": domainEntry(stored, "192.0.2.1") } });
    const form = await openConfigPage((await run.start()).driver);
    await form.until(async () => (await form.domainNames()).length === 1, "the stored domain");

    await form.addDomain("example.net", domainEntry(added, "198.51.100.7"));
    await form.until(async () => (await form.domainNames()).length === 2, "the new domain in the select");
    await form.chooseDomain("example.org");
    await form.until(async () => (await form.addresses()) === "192.0.2.1", "the stored domain shown");
    await form.click(at.right);
    await form.until(async () => (await form.domainNames()).join() === "example.net", "the stored domain deleted");

    // Closed as the user closes it: the window waits until the page has written its configuration.
    const [window] = await windowsOfClass("Vardeko");
    await askToClose(window);
    await form.until(async () => (await windowsOfClass("Vardeko")).length === 0, "the window closed");
    await run.stop();
    expect(settings()).toBe(settingsText({ "example.net": domainEntry(added, "198.51.100.7") }));
    const log = readFileSync(join(run.home.dataFolder, "logs", "vardeko.log"), "utf8");
    const steps = ["abort 1 procedures:", "[saveConfiguration] finished.", "================ Application finishes"];
    const places = steps.map((step) => log.indexOf(step));
    expect(places.every((place, n) => place > (n === 0 ? -1 : places[n - 1]))).toBe(true);
  }, SLOW_TEST_MS);

  // Written by hand, in a layout of its own: a rewrite would show even where it wrote the same values.
  const readInPart = (name: string, config: object) => [name, `{"config": ${JSON.stringify(config)}}\n`] as const;
  it.each([
    readInPart("the number of days as text", { configOnDomain: { "example.org": domainEntry("/srv/a", "192.0.2.1") }, daysToShow: "30" }),
    readInPart("a domain without server addresses and a language whose file is gone", {
      configOnDomain: { "example.org": domainEntry("/srv/a", "192.0.2.1"), "example.net": { pathSource: "/srv/b/in", pathProcessed: "/srv/b/done" } },
      daysToShow: 30,
      domainToShow: "",
      locale: "zz-gone",
    }),
  ])("leaves a settings file read in part as it was when the window closes on the page: %s", async (_what, text) => {
    mkdirSync(run.home.dataFolder, { recursive: true });
    writeFileSync(settingsFile(), text);
    const form = await openConfigPage((await run.start()).driver);
    await form.until(async () => (await form.present(at.nameSelect)) || (await form.present(at.noDomain)), "the domains shown");

    const [window] = await windowsOfClass("Vardeko");
    await askToClose(window);
    await form.until(async () => (await windowsOfClass("Vardeko")).length === 0, "the window closed");
    await run.stop();
    expect(settings()).toBe(text);
    const log = readFileSync(join(run.home.dataFolder, "logs", "vardeko.log"), "utf8");
    expect(log).toContain("================ Application finishes");
    expect(log).not.toContain("[saveConfiguration]");
  }, SLOW_TEST_MS);

  // The desktop's ways of ending the program close it as its close button does. A logout, or Ctrl+C in
  // its terminal, signals every process of the program as well, those of its web view among them.
  const programOnly = (program: number) => [program];
  const everyProcess = (program: number) => {
    const below = descendantsOf(program).map((entry) => entry.pid);
    if (webProcessesOf(program).length === 0) throw new Error("no web process below the program");
    return [...below, program];
  };
  const signalled: [NodeJS.Signals, string, (program: number) => number[]][] = [
    ["SIGTERM", "the program", programOnly],
    ["SIGINT", "the program", programOnly],
    ["SIGHUP", "the program", programOnly],
    ["SIGTERM", "every process of the program", everyProcess],
    ["SIGINT", "every process of the program", everyProcess],
  ];
  it.each(signalled)(
    "writes the addresses saved there when %s reaches %s, and ends within 10 s",
    async (signal, _whom, receivers) => {
      const stored = folderOf("example.org");
      writeSettings(run.home, { configOnDomain: { "example.org": domainEntry(stored, "192.0.2.1") } });
      const program = await run.start({ recordExitCode: true });
      const form = await openConfigPage(program.driver);
      await form.until(async () => (await form.addresses()) === "192.0.2.1", "the stored addresses");
      await form.typeAddresses(Key.ENTER, "192.0.2.9");
      await form.click(at.save);
      await form.untilText(at.right, "Delete");

      for (const pid of receivers(program.pid)) signalIfThere(pid, signal);
      expect(await program.exitCode(10_000)).toBe(0);
      expect(settings()).toBe(settingsText({ "example.org": domainEntry(stored, "192.0.2.1\n192.0.2.9") }));
    },
    SLOW_TEST_MS,
  );

  it("edits stored domains: folders used elsewhere refused, edits dropped or cancelled, domains deleted", async () => {
    const special = folderOf("special");
    const example = folderOf("example.org");
    // "__proto__" is a domain name like any other.
    writeSettings(run.home, {
      configOnDomain: { ["__proto__"]: domainEntry(special, "192.0.2.1"), "example.org": domainEntry(example, "198.51.100.7") },
    });
    const { driver } = await run.start();
    const form = await openConfigPage(driver);
    await form.until(async () => (await form.addresses()) === "192.0.2.1", "the first domain shown");
    expect(await form.domainNames()).toEqual(["__proto__", "example.org"]);
    expect(await form.shownDomain()).toBe("__proto__");
    expect(await form.buttons()).toEqual({ add: true, save: false, right: "Delete", rightEnabled: true });

    await form.typeAddresses("0");
    await form.untilText(at.right, "Cancel");
    expect(await form.buttons()).toEqual({ add: false, save: true, right: "Cancel", rightEnabled: true });
    await form.typeAddresses(Key.BACK_SPACE);
    await form.untilText(at.right, "Delete");
    expect(await form.buttons()).toEqual({ add: true, save: false, right: "Delete", rightEnabled: true });

    // Choosing another domain drops the edits.
    await form.typeAddresses(Key.ENTER, "192.0.2.9");
    await form.untilText(at.right, "Cancel");
    await form.chooseDomain("example.org");
    await form.until(async () => (await form.addresses()) === "198.51.100.7", "the other domain's addresses");
    expect(await form.text(at.right)).toBe("Delete");
    await form.chooseDomain("__proto__");
    await form.until(async () => (await form.addresses()) === "192.0.2.1", "the stored addresses");

    // Another domain's folders are refused, its own are taken, one folder may serve as both.
    await form.pickFolderRefused(at.source, join(example, "in"));
    await form.pickFolderRefused(at.processed, join(example, "in"));
    expect(await form.folderRow(at.source)).toEqual(["Folder (reports placed)", join(special, "in"), "Select"]);
    expect(await form.folderRow(at.processed)).toEqual(["Folder (for finished reports)", join(special, "done"), "Select"]);
    expect(await form.text(at.right)).toBe("Delete");
    await form.pickFolderTaken(at.processed, join(special, "in"));
    expect(await form.buttons()).toEqual({ add: false, save: true, right: "Cancel", rightEnabled: true });
    await form.click(at.right);
    await form.untilText(`${at.processed} > span:nth-child(2)`, join(special, "done"));
    await form.pickFolderTaken(at.processed, join(special, "in"));
    await form.click(at.save);
    await form.untilText(at.right, "Delete");
    expect(await form.folderRow(at.processed)).toEqual(["Folder (for finished reports)", join(special, "in"), "Select"]);

    await form.click(at.right);
    await form.until(async () => (await form.domainNames()).join() === "example.org", "__proto__ deleted");
    expect(await form.addresses()).toBe("198.51.100.7");
    await form.click(at.right);
    await form.untilText(at.noDomain, "No domain exists");
    expect(await form.present(at.addresses)).toBe(false);
    expect(await form.buttons()).toEqual({ add: true, save: false, right: "Delete", rightEnabled: false });

    await form.click(at.backLink);
    await form.until(async () => settings() === settingsText({}), "the settings file without domains");
    const logLines = [
      "[ConfigPage] onMount begins",
      "[saveConfig] domain [__proto__] saved in memory",
      "[deleteConfig] domain [__proto__] deleted",
      "[deleteConfig] domain [example.org] deleted",
      "[ConfigPage] onCleanup",
    ].map((line) => `[INFO][webview::unknown] ${line}\n`);
    const log = () => readFileSync(join(run.home.dataFolder, "logs", "vardeko.log"), "utf8");
    await form.until(async () => logLines.every((line) => log().includes(line)), "the page's log lines");
  }, SLOW_TEST_MS);

  describe("with a language file in the program's lang folder", () => {
    const languageFile = join(dirname(programPath), "lang", "xx-e2e.json");
    const goneFile = join(dirname(programPath), "lang", "yy-e2e.json");
    const translations = {
      General: { English: "Xish", Cancel: "xCancel" },
      Config: Object.fromEntries(
        [
          "(set single address per line)",
          "Add",
          "Configurations",
          "Delete",
          "Folder (for finished reports)",
          "Folder (reports placed)",
          "IP addresses of mail server",
          "Language",
          "No domain exists",
          "Save",
          "Select",
          "This folder is already used.",
          "domain name",
        ].map((text) => [text, `x${text}`]),
      ),
    };
    beforeEach(() => {
      mkdirSync(dirname(languageFile), { recursive: true });
      writeFileSync(languageFile, JSON.stringify(translations));
      writeFileSync(goneFile, JSON.stringify({ General: { English: "Gone" } }));
    });
    afterEach(() => {
      rmSync(languageFile, { force: true });
      rmSync(goneFile, { force: true });
    });
    const shownLanguage = (driver: WebDriver) => driver.executeScript(`return document.querySelector(arguments[0]).value`, at.language);

    const pageTexts = async (form: ConfigForm) => ({
      title: await form.text(at.title),
      name: await form.text(at.nameRow),
      source: await form.folderRow(at.source),
      processed: await form.folderRow(at.processed),
      addresses: await form.text(at.addressesLabel),
      save: await form.text(at.save),
      right: await form.text(at.right),
      language: await form.text(at.languageRow),
    });

    it("re-translates every text at once, and keeps the language after the back link", async () => {
      const { driver } = await run.start();
      const form = await openConfigPage(driver);
      await form.until(async () => (await form.driver.findElements(By.css(`${at.language} option`))).length === 3, "three languages offered");

      // A language whose file is gone by the time it is chosen: the select shows the one in effect.
      rmSync(goneFile);
      await (await form.find(`${at.language} option[value="yy-e2e"]`)).click();
      await form.until(async () => (await shownLanguage(driver)) === "en", "English shown again");
      expect(await form.text(at.title)).toBe("Configurations");

      await form.click(at.add);
      const option = await form.find(`${at.language} option[value="xx-e2e"]`);
      expect(await option.getText()).toBe("Xish");
      await option.click();
      await form.untilText(at.title, "xConfigurations");
      expect(await pageTexts(form)).toEqual({
        title: "xConfigurations",
        name: expect.stringMatching(/^xdomain name\s*\+ xAdd$/),
        source: ["xFolder (reports placed)", "", "xSelect"],
        processed: ["xFolder (for finished reports)", "", "xSelect"],
        addresses: "xIP addresses of mail serverx(set single address per line)",
        save: "xSave",
        right: "xCancel",
        language: expect.stringMatching(/^xLanguage :/),
      });
      await form.click(at.right);
      await form.untilText(at.noDomain, "xNo domain exists");
      expect(await form.text(at.right)).toBe("xDelete");

      await form.click(at.backLink);
      await form.until(async () => existsSync(settingsFile()) && settings() === settingsText({}, "xx-e2e"), "the language written");
      // The summary page's notice, since no domain is configured, leads back.
      await (await form.find("a[href='/config']")).click();
      await form.untilText(at.title, "xConfigurations");
      expect(await form.text(at.nameRow)).toMatch(/^xdomain name\s*xNo domain exists\s*\+ xAdd$/);
      expect(await shownLanguage(driver)).toBe("xx-e2e");

      // English needs no file: the texts turn back at once.
      await (await form.find(`${at.language} option[value="en"]`)).click();
      await form.untilText(at.title, "Configurations");
    }, SLOW_TEST_MS);
  });
});
