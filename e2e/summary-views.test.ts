// The summary page once loaded: the days to show and the menu that switches its views.
import { By, Key, type WebDriver } from "selenium-webdriver";
import { describe, expect, it } from "vitest";

import { homePerTest, type TestRun } from "./harness";
import { domainFolders, filesIn, writeReports } from "./report-folders";
import { readSettings, writeSettings, type DomainSettings } from "./settings-file";
import { countOf, exists, pageMessages, pathname, waitForLog, waitUntilLoaded } from "./summary-page";

async function startWithDomain(run: TestRun, daysToShow = 30): Promise<{ driver: WebDriver; folders: DomainSettings }> {
  const folders = domainFolders(run.home);
  writeReports(folders.pathSource, 2);
  writeSettings(run.home, { daysToShow, configOnDomain: { "example.org": folders } });
  const { driver } = await run.start();
  await waitUntilLoaded(driver);
  return { driver, folders };
}

const daysSelect = (driver: WebDriver) => driver.findElement(By.id("inputDaysToShow"));
const chooseDays = (driver: WebDriver, days: number) => driver.findElement(By.css(`#inputDaysToShow option[value="${days}"]`)).click();
const readOrSave = (messages: string[]) => messages.filter((m) => m === "[readData] begins" || m === "[saveConfiguration] finished.");

describe("the days to show", () => {
  const run = homePerTest();

  it("saves a change first, and reads again only when the number grew", async () => {
    const { driver } = await startWithDomain(run);
    expect(await daysSelect(driver).getAttribute("value")).toBe("30");

    await chooseDays(driver, 7);
    await waitForLog(run.home, "[saveConfiguration] finished.");
    expect(readSettings(run.home).daysToShow).toBe(7);
    await chooseDays(driver, 60);
    await waitForLog(run.home, "[readData] finish", 2);

    expect(readOrSave(pageMessages(run.home))).toEqual([
      "[readData] begins",
      "[saveConfiguration] finished.",
      "[saveConfiguration] finished.",
      "[readData] begins",
    ]);
    expect(readSettings(run.home).daysToShow).toBe(60);
    expect(await daysSelect(driver).getAttribute("value")).toBe("60");
  });

  it("shows no choice for a stored number that is none of the choices", async () => {
    const { driver } = await startWithDomain(run, 45);
    expect(await driver.executeScript("return document.getElementById('inputDaysToShow').selectedIndex")).toBe(-1);
  });
});

describe("the menu", () => {
  const run = homePerTest();
  const toggle = (driver: WebDriver) => driver.findElement(By.css("div.absolute.z-20 > button"));
  const menuOpen = (driver: WebDriver) => exists(driver, "#menu-pane");
  const item = (driver: WebDriver, text: string) => driver.findElement(By.xpath(`//div[@id='menu-pane']//button[text()='${text}']`));
  const press = (driver: WebDriver, key: string) => driver.actions().sendKeys(key).perform();

  it("takes the focus when it opens; Escape closes it, Enter does not", async () => {
    const { driver } = await startWithDomain(run);
    expect(await menuOpen(driver)).toBe(false);
    await toggle(driver).click();
    expect(await driver.executeScript("return document.activeElement.id")).toBe("menu-pane");

    await press(driver, Key.ENTER);
    expect(await menuOpen(driver)).toBe(true);
    await press(driver, Key.ESCAPE);
    await driver.wait(async () => !(await menuOpen(driver)), 10_000);
  });

  it("closes on the dimmed pane without changing the view, and shows the table view on Report Table", async () => {
    const { driver } = await startWithDomain(run);
    await toggle(driver).click();
    await driver.findElement(By.id("remaining-pane")).click();
    expect(await menuOpen(driver)).toBe(false);
    expect(await exists(driver, "#report_summaries")).toBe(true);

    await toggle(driver).click();
    await item(driver, "Report Table").click();
    await driver.wait(async () => !(await menuOpen(driver)), 10_000);
    expect(await exists(driver, "#report_summaries")).toBe(false);
    expect(await exists(driver, "#inputDaysToShow")).toBe(false);
    expect(await exists(driver, "#report-control-elements select")).toBe(true);
  });

  it("leaves for the configuration page on Config; coming back imports again and starts with the charts", async () => {
    const { driver, folders } = await startWithDomain(run);
    await toggle(driver).click();
    await item(driver, "Report Table").click();
    await toggle(driver).click();
    await item(driver, "Config").click();
    await driver.wait(async () => (await pathname(driver)) === "/config", 10_000);
    await waitForLog(run.home, "[summaryPage] onCleanup finished");

    writeReports(folders.pathSource, 1);
    await driver.executeScript("history.back()");
    await waitForLog(run.home, "[processDmarc] begins", 2);
    await waitUntilLoaded(driver);
    expect(await exists(driver, "#report_summaries")).toBe(true);
    expect(await menuOpen(driver)).toBe(false);
    expect(countOf(run.home, "[summaryPage] onMount")).toBe(2);
    expect(filesIn(folders.pathSource)).toEqual([]);
    expect(filesIn(folders.pathProcessed)).toHaveLength(3);
  });
});
