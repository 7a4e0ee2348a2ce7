// What the toolkit draws for the page, in the real program: a select's list and a date field's
// calendar, drawn in the dark form of the page also on a desktop whose own theme is light.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { By, until, type WebDriver } from "selenium-webdriver";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import {
  eventually, pressAt, release, screenPixels, typeKeys, windowGeometry, windowsOfClass, type Area,
} from "./desktop";
import { makeTempHome, startProgram, type RunningProgram, type TempHome } from "./harness";
import { domainFolders } from "./report-folders";
import { writeSettings } from "./settings-file";
import { chooseMenuItem, waitUntilLoaded } from "./summary-page";

// A theme of the desktop's that has no dark variant: everything on white.
function installLightTheme(home: TempHome): void {
  const theme = join(home.env.XDG_DATA_HOME!, "themes", "Daylight", "gtk-3.0");
  mkdirSync(theme, { recursive: true });
  writeFileSync(join(theme, "gtk.css"), "* { background-color: #ffffff; color: #000000; }\n");
  const settings = join(home.env.XDG_CONFIG_HOME!, "gtk-3.0");
  mkdirSync(settings, { recursive: true });
  const lines = ["[Settings]", "gtk-theme-name=Daylight", "gtk-application-prefer-dark-theme=false"];
  writeFileSync(join(settings, "settings.ini"), `${lines.join("\n")}\n`);
}

const brightness = ([red, green, blue]: [number, number, number]) => 0.2126 * red + 0.7152 * green + 0.0722 * blue;

// Most of a list or a calendar is its background; the text and a highlighted line are the few.
async function medianBrightness(area: Area): Promise<number> {
  const values = (await screenPixels(area)).map(brightness).sort((a, b) => a - b);
  return values[Math.floor(values.length / 2)];
}

// Where an element of the page lies on the screen; the web view fills the window.
async function onScreen(driver: WebDriver, css: string): Promise<Area> {
  const [window] = await windowsOfClass("Vardeko");
  const origin = await windowGeometry(window);
  const box = await driver.executeScript<Area>(
    `const { x, y, width, height } = document.querySelector(arguments[0]).getBoundingClientRect();
    return { x, y, width, height };`,
    css,
  );
  const [x, y, width, height] = [origin.x + box.x, origin.y + box.y, box.width, box.height].map(Math.round);
  return { x, y, width, height };
}

async function clickOn(area: Area): Promise<void> {
  await pressAt(area.x + Math.round(area.width / 2), area.y + Math.round(area.height / 2));
  await release();
}

// The toolkit shows a select's list in a window of its own beside the program's.
async function openedList(mainWindow: number): Promise<number> {
  let list: number | undefined;
  const listShown = async () => (list = (await windowsOfClass("Vardeko")).find((w) => w !== mainWindow)) !== undefined;
  if (!(await eventually(listShown)) || list === undefined) throw new Error("the select's list did not open");
  return list;
}

const desktops: [string, (home: TempHome) => void][] = [
  ["the toolkit's own theme", () => undefined],
  ["a light theme without a dark variant", installLightTheme],
];

// The page background is rgb(30 30 30); a light list or calendar is near white.
const DARK = 100;

describe.each(desktops)("on a desktop with %s", (_desktop, prepare) => {
  let home: TempHome;
  let program: RunningProgram;
  beforeEach(async () => {
    home = makeTempHome();
    prepare(home);
    writeSettings(home, { configOnDomain: { "example.org": domainFolders(home) } });
    program = await startProgram(home);
    await waitUntilLoaded(program.driver);
  });
  afterEach(async () => {
    await program?.quit();
    home.remove();
  });

  it("draws a select's opened list dark", async () => {
    const [mainWindow] = await windowsOfClass("Vardeko");
    await clickOn(await onScreen(program.driver, "#inputDaysToShow"));
    const list = await openedList(mainWindow);
    expect(await medianBrightness(await windowGeometry(list))).toBeLessThan(DARK);
    await typeKeys("Escape");
  });

  it("draws a date field's calendar dark", async () => {
    const { driver } = program;
    await chooseMenuItem(driver, "Report Table");
    await driver.wait(until.elementLocated(By.id("date-from")), 10_000);
    // A click on the field itself does not open the calendar in this web view; the page's own call does.
    await driver.executeScript(`document.getElementById("date-from").addEventListener("click", (e) => e.target.showPicker())`);
    const field = await onScreen(driver, "#date-from");
    // Below the field, where the calendar opens.
    const left = Math.max(0, field.x + Math.round(field.width / 2) - 80);
    const below = { x: left, y: field.y + field.height + 20, width: 160, height: 120 };
    const before = await screenPixels(below);
    const changed = (now: [number, number, number][]) =>
      now.filter((pixel, at) => pixel.some((value, n) => value !== before[at][n])).length;
    await clickOn(field);
    const opened = await eventually(async () => changed(await screenPixels(below)) > before.length / 2);
    expect(opened).toBe(true);
    expect(await medianBrightness(below)).toBeLessThan(DARK);
    await typeKeys("Escape");
  });
});
