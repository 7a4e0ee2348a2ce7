// The summary page's three charts in the real program, drawn from report files imported at its start.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

import { By, type WebDriver } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { chartBoxes, clickSaveAsImage, SERIES, stackAt, toolboxIconPixels, untilSettled, xOf } from "./charts-canvas";
import { localMidnight, OTHER_SERVER, OWN_SERVER, prepareDomain, type RecordSpec } from "./charts-fixture";
import { pointerToCorner, run as runTool } from "./desktop";
import { makeTempHome, startProgram, type RunningProgram, type TempHome } from "./harness";
import { saveAs } from "./save-dialog";
import { countOf, waitForLog } from "./summary-page";

const { OTHERS, FAIL, QUARANTINE, PASS } = SERIES;

// The own servers' mails of one day: every result and every disposition, "Reject" counting as another.
const OWN_DAY: RecordSpec[] = [
  { ip: OWN_SERVER, count: "30", disposition: "none", dkim: "pass", spf: "fail" },
  { ip: OWN_SERVER, count: "20", disposition: "reject", dkim: "fail", spf: "fail" },
  { ip: OWN_SERVER, count: "10 mails", disposition: "quarantine", dkim: "fail" },
  { ip: OWN_SERVER, count: "15", disposition: "Reject", dkim: "fail", spf: "pass" },
];
const OTHER_DAY: RecordSpec[] = [
  { ip: OTHER_SERVER, count: "40", disposition: "reject", dkim: "fail", spf: "fail" },
  { ip: OTHER_SERVER, count: "20", disposition: "quarantine", dkim: "fail", spf: "fail" },
];

// Own-server reports 6 and 1 days back, other senders' 5 and 2 days back; nothing on other days.
const OWN_DAYS = [6, 1];
const OTHER_DAYS = [5, 2];

/** Each chart's stack, bottom up, where it has data; and the days back between which it has any. */
const CHARTS = [
  { name: "DMARC result", stack: [OTHERS, FAIL, PASS], days: OWN_DAYS },
  { name: "DMARC disposition", stack: [OTHERS, FAIL, QUARANTINE, PASS], days: OWN_DAYS },
  { name: "out-of-configuration disposition", stack: [FAIL, QUARANTINE], days: OTHER_DAYS },
];

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const range = (days: number) => ({ min: localMidnight(days), max: localMidnight(-1) });

/** The stacks a chart shows just inside its first and last day with data and just outside them. */
async function stacksAround(driver: WebDriver, index: number, days: number[], shown: number): Promise<string[][]> {
  const { canvas } = (await chartBoxes(driver))[index];
  const [first, last] = days.map((back) => xOf(localMidnight(back), range(shown), canvas.width));
  const middle = (first + last) / 2;
  return Promise.all([first - 4, first + 4, middle, last - 4, last + 4].map((x) => stackAt(driver, index, x)));
}

const expectedAround = (stack: string[]) => [[], stack, stack, stack, []];

describe("the summary charts", () => {
  let home: TempHome;
  let program: RunningProgram;
  const count = (message: string) => countOf(home, message);

  beforeAll(async () => {
    home = makeTempHome();
    prepareDomain(home, [
      ...OWN_DAYS.map((back): [number, RecordSpec[]] => [back, OWN_DAY]),
      ...OTHER_DAYS.map((back): [number, RecordSpec[]] => [back, OTHER_DAY]),
    ]);
    program = await startProgram(home);
    // The pointer off the window: a hovered chart fades the series it does not point at.
    await pointerToCorner();
    await program.driver.wait(async () => (await chartBoxes(program.driver)).length === 3, 30_000);
  });
  afterAll(async () => {
    await program?.quit();
    home?.remove();
  });

  it.each(CHARTS.map((chart, index) => [chart.name, index, chart] as const))(
    "draw the %s chart's stack where its data lies and no area before or after it",
    async (_, index, chart) => {
      const { driver } = program;
      await untilSettled(driver, () => stacksAround(driver, index, chart.days, 30), expectedAround(chart.stack));
    },
  );

  it("gives every chart its save-as-image button", async () => {
    for (const index of [0, 1, 2]) expect(await toolboxIconPixels(program.driver, index)).toBeGreaterThan(20);
  });

  // The person's click on the button hands the web view a download of the image, which goes where the
  // person chooses.
  it("saves a chart as a PNG image where the save dialog says, adding the extension to a bare name", async () => {
    const saved = join(home.path, "chart.png");
    await clickSaveAsImage(program.driver, 0);
    await saveAs(join(home.path, "chart"));
    await program.driver.wait(async () => existsSync(saved) && statSync(saved).size > 1000, 20_000);
    expect(readFileSync(saved).subarray(0, 8)).toEqual(PNG_SIGNATURE);
    // Nothing lands in a folder of the web view's own choosing.
    expect(readdirSync(home.path, { recursive: true, encoding: "utf8" }).filter((name) => name.endsWith(".png"))).toEqual([
      "chart.png",
    ]);
  });

  it("narrows the axis to 7 days without reading the database again", async () => {
    const { driver } = program;
    const reads = count("[readData] begins");
    const saves = count("[saveConfiguration] finished.");
    await driver.findElement(By.css('#inputDaysToShow option[value="7"]')).click();
    for (const [index, chart] of CHARTS.entries()) {
      await untilSettled(driver, () => stacksAround(driver, index, chart.days, 7), expectedAround(chart.stack));
    }
    await waitForLog(home, "[saveConfiguration] finished.", saves + 1);
    // Raising the days reads again; a read for the 7 days would have been logged before that one.
    await driver.findElement(By.css('#inputDaysToShow option[value="60"]')).click();
    await waitForLog(home, "[readData] finish", reads + 1);
    expect(count("[readData] begins")).toBe(reads + 1);
  });

  it("resizes the charts with the window", async () => {
    const { driver } = program;
    const [window] = (await runTool("xdotool", ["search", "--onlyvisible", "--name", "^vardeko"])).out.split(/\s+/);
    const before = await chartBoxes(driver);
    await runTool("xdotool", ["windowsize", window, "1100", "800"]);
    await driver.wait(async () => (await chartBoxes(driver))[0].box.width > before[0].box.width + 200, 10_000);
    await untilSettled(
      driver,
      async () => (await chartBoxes(driver)).map(({ box, canvas }) => canvas.width === box.width && canvas.height === box.height),
      [true, true, true],
    );
    const [after] = await chartBoxes(driver);
    expect(after.canvas.height).toBeCloseTo(after.canvas.width / 4, 0);
    await untilSettled(driver, () => stacksAround(driver, 0, OWN_DAYS, 60), expectedAround(CHARTS[0].stack));
  });
});
