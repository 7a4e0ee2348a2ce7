// The configuration page as a user drives it: its controls, found by where the page places them, and
// the native folder dialog behind its Select buttons.
import { By, Key, type WebDriver, type WebElement } from "selenium-webdriver";

import { focusWindowNamed, typeKeys } from "./desktop";
import { chooseFolder } from "./save-dialog";
import type { DomainSettings } from "./settings-file";

const WAIT_MS = 30_000;

export const at = {
  title: "#config_header h1",
  backLink: "#config_header a",
  nameRow: "#domain-select-and-add-button",
  nameLabel: "#domain-select-and-add-button label",
  nameSelect: "#domain-select-and-add-button select",
  nameField: "#domain-select-and-add-button input",
  noDomain: "#domain-select-and-add-button span",
  add: "#domain-select-and-add-button button",
  source: "#source_directory",
  processed: "#destination_directory",
  addresses: "#ip_address_input",
  addressesLabel: "#mail_servers_ip_addresses label",
  save: "#control_buttons > div:first-child button",
  right: "#control_buttons > div:last-child button",
  languageRow: "hr + div",
  language: "hr + div select",
} as const;

export class ConfigForm {
  constructor(readonly driver: WebDriver) {}

  find(css: string): Promise<WebElement> {
    return this.driver.wait(async () => (await this.driver.findElements(By.css(css)))[0], WAIT_MS, `no ${css}`);
  }

  async present(css: string): Promise<boolean> {
    return (await this.driver.findElements(By.css(css))).length > 0;
  }

  async text(css: string): Promise<string> {
    return (await this.find(css)).getText();
  }

  async enabled(css: string): Promise<boolean> {
    return (await this.find(css)).isEnabled();
  }

  async click(css: string): Promise<void> {
    await (await this.find(css)).click();
  }

  /** Waits until the check holds; the page answers clicks asynchronously. */
  async until(check: () => Promise<boolean>, what: string): Promise<void> {
    await this.driver.wait(check, WAIT_MS, what);
  }

  async untilText(css: string, text: string): Promise<void> {
    await this.until(async () => (await this.present(css)) && (await this.text(css)) === text, `${css} showing "${text}"`);
  }

  /** The texts of the row's parts: label, path, button. */
  async folderRow(css: string): Promise<string[]> {
    const parts = await this.driver.findElements(By.css(`${css} > *`));
    return Promise.all(parts.map((part) => part.getText()));
  }

  /** Picks the folder of one row in the native folder dialog. */
  async pickFolder(row: string, folder: string): Promise<void> {
    await this.click(`${row} button`);
    await chooseFolder(folder);
  }

  async pickFolderTaken(row: string, folder: string): Promise<void> {
    await this.pickFolder(row, folder);
    await this.untilText(`${row} > span:nth-child(2)`, folder);
  }

  /** Picks a folder that the page refuses: its message dialog shows, and is closed. */
  async pickFolderRefused(row: string, folder: string): Promise<void> {
    await this.pickFolder(row, folder);
    // Without a title of its own the message bears the program's name.
    await focusWindowNamed("vardeko");
    await typeKeys("Return");
  }

  /** Adds a domain as a user does: Add, its name, both folders picked in the dialog, its servers, Save. */
  async addDomain(name: string, domain: DomainSettings): Promise<void> {
    await this.click(at.add);
    await (await this.find(at.nameField)).sendKeys(name, Key.ENTER);
    await this.pickFolderTaken(at.source, domain.pathSource);
    await this.pickFolderTaken(at.processed, domain.pathProcessed);
    await this.typeAddresses(...domain.serverAddresses.split("\n").flatMap((line, n) => (n === 0 ? [line] : [Key.ENTER, line])));
    await this.until(() => this.enabled(at.save), "Save enabled once all four are set");
    await this.click(at.save);
    await this.untilText(at.right, "Delete");
  }

  async chooseDomain(name: string): Promise<void> {
    const options = await (await this.find(at.nameSelect)).findElements(By.css("option"));
    for (const option of options) if ((await option.getAttribute("value")) === name) await option.click();
  }

  async domainNames(): Promise<string[]> {
    const options = await this.driver.findElements(By.css(`${at.nameSelect} option`));
    return Promise.all(options.map(async (option) => (await option.getAttribute("value")) ?? ""));
  }

  async shownDomain(): Promise<string> {
    return this.driver.executeScript(`return document.querySelector(arguments[0]).value`, at.nameSelect);
  }

  async typeAddresses(...keys: string[]): Promise<void> {
    await (await this.find(at.addresses)).sendKeys(...keys);
  }

  async addresses(): Promise<string> {
    return this.driver.executeScript(`return document.querySelector(arguments[0]).value`, at.addresses);
  }

  /** The buttons as a user sees them: Add, Save and the right-hand one with its text. */
  async buttons(): Promise<{ add: boolean; save: boolean; right: string; rightEnabled: boolean }> {
    return {
      add: await this.enabled(at.add),
      save: await this.enabled(at.save),
      right: await this.text(at.right),
      rightEnabled: await this.enabled(at.right),
    };
  }
}

/** Opens the page at "/config" as a reload there does. */
export async function openConfigPage(driver: WebDriver): Promise<ConfigForm> {
  await driver.get("app://localhost/config");
  const form = new ConfigForm(driver);
  await form.untilText(at.title, "Configurations");
  return form;
}
