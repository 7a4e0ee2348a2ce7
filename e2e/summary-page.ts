// The summary page as the user sees it in the program's window, and what it wrote to the program's log.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { By, type WebDriver } from "selenium-webdriver";

import type { TempHome } from "./harness";
import { request } from "./page";

const WAIT_MS = 60_000;

export interface LogLine {
  level: string;
  message: string;
}

/** One line of the log file, when the page wrote it. */
export function pageLine(line: string): LogLine | undefined {
  const match = /^\[[^\]]*\]\[[^\]]*\]\[(\w+)\]\[webview::unknown\] (.*)$/.exec(line);
  return match ? { level: match[1], message: match[2] } : undefined;
}

/** The page's lines in the log file, in the order they were written. */
export function pageLog(home: TempHome): LogLine[] {
  const file = join(home.dataFolder, "logs", "vardeko.log");
  if (!existsSync(file)) return [];
  return readFileSync(file, "utf8").split("\n").flatMap((line) => pageLine(line) ?? []);
}

export const pageMessages = (home: TempHome) => pageLog(home).map((line) => line.message);

/** For a page script: `characterBoxes(cell)` gives each character of the cell's text with the box it is laid out in. */
export const characterBoxesScript = `
  const characterBoxes = (cell) => {
    const boxes = [];
    const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let at = 0; at < node.length; at++) {
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + 1);
        boxes.push({ character: node.data[at], box: range.getBoundingClientRect() });
      }
    }
    return boxes;
  };`;

export const countOf = (home: TempHome, message: string) => pageMessages(home).filter((m) => m === message).length;

export async function waitForLog(home: TempHome, message: string | RegExp, count = 1): Promise<void> {
  const matches = (m: string) => (typeof message === "string" ? m === message : message.test(m));
  const deadline = Date.now() + WAIT_MS;
  while (pageMessages(home).filter(matches).length < count) {
    if (Date.now() > deadline) throw new Error(`no log line ${message} (${count})`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export const pageText = (driver: WebDriver) => driver.executeScript<string>("return document.body.innerText");

const pad = (n: number) => String(n).padStart(2, "0");

/** A day as the page prints it, "yyyy-MM-dd" in local time. */
export const localDay = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** Epoch seconds as the page prints a time, "yyyy-MM-dd hh:mm:ss" in local time. */
export function localDateTime(seconds: number): string {
  const d = new Date(seconds * 1000);
  return `${localDay(d)} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

const PROGRESS = /Processing \[(.*)\] \((\d+)\/(\d+)\)/;

export interface Progress {
  domain: string;
  nDone: number;
  nFiles: number;
}

export function parseProgress(text: string): Progress | undefined {
  const match = PROGRESS.exec(text);
  return match ? { domain: match[1], nDone: Number(match[2]), nFiles: Number(match[3]) } : undefined;
}

export const progressOf = async (driver: WebDriver) => parseProgress(await pageText(driver));

/** Waits until the import and the read have ended and the controls row shows. */
export async function waitUntilLoaded(driver: WebDriver): Promise<void> {
  await driver.wait(async () => (await driver.findElements(By.id("report-control-elements"))).length === 1, WAIT_MS);
}

export const exists = async (driver: WebDriver, css: string) => (await driver.findElements(By.css(css))).length > 0;

export const pathname = (driver: WebDriver) => driver.executeScript<string>("return location.pathname");

/** Rows of the report database, read through the program's own SQL service. */
export async function selectRows<T>(driver: WebDriver, query: string, values: unknown[] = []): Promise<T[]> {
  const [db] = await request(driver, "sql|load", { db: "sqlite:vardeko.db" });
  const answer = await request(driver, "sql|select", { db, query, values });
  if (answer.length === 2) throw new Error(answer[1]);
  return answer[0] as T[];
}

// Runs in the page: notes every progress text the page shows from now on, also across its routes.
const progressRecorder = `
  window.__progressTexts = [];
  const note = () => {
    const text = document.body.textContent.match(/Processing \\[.*\\] \\(\\d+\\/\\d+\\)/)?.[0];
    if (text && window.__progressTexts.at(-1) !== text) window.__progressTexts.push(text);
  };
  new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
  note();
`;

/** Starts noting the progress texts the page shows, for `progressTexts`. */
export async function recordProgressTexts(driver: WebDriver): Promise<void> {
  await driver.executeScript(progressRecorder);
}

/** The progress texts noted since `recordProgressTexts`, each change once, in the order shown. */
export const progressTexts = (driver: WebDriver) => driver.executeScript<string[]>("return window.__progressTexts");

/** Chooses an item of the menu, which the page closes once it has taken the choice. */
export async function chooseMenuItem(driver: WebDriver, item: string): Promise<void> {
  await driver.findElement(By.css("div.absolute.z-20 > button")).click();
  await driver.findElement(By.xpath(`//div[@id="menu-contents"]/button[normalize-space()=${JSON.stringify(item)}]`)).click();
  await driver.wait(async () => (await driver.findElements(By.id("menu-pane"))).length === 0, 10_000);
}

/** The report table's lines, its heading line first, as the texts of their cells. */
export const tableLines = (driver: WebDriver): Promise<string[][]> =>
  driver.executeScript(`return [...document.querySelectorAll("table tr")].map((line) => [...line.children].map((cell) => cell.textContent))`);
