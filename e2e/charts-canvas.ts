// Reads the summary charts from their canvases: which series colours a column of pixels shows, from
// the bottom of the chart's grid up, and where a day lies on the time axis.
import type { WebDriver } from "selenium-webdriver";
import { expect } from "vitest";

import { clickInWindow, pointerToCorner, windowsOfClass } from "./desktop";

/** The series colours, as the charts are given them. */
export const SERIES = {
  OTHERS: "#f080f0",
  FAIL: "#f08080", // and reject
  QUARANTINE: "#f0f060",
  PASS: "#80f080", // and none
} as const;

/** Each series colour's red, green and blue. */
export const COLOURS: Record<string, [number, number, number]> = {
  [SERIES.OTHERS]: [240, 128, 240],
  [SERIES.FAIL]: [240, 128, 128],
  [SERIES.QUARANTINE]: [240, 240, 96],
  [SERIES.PASS]: [128, 240, 128],
};

// The grid's edges as fractions of the chart's size.
const GRID = { left: 0.1, right: 0.01, top: 0.04, bottom: 0.12 };

export interface ChartBox {
  /** CSS pixels of the chart's box and of its canvas. */
  box: { width: number; height: number };
  canvas: { width: number; height: number };
}

const CHART_BOXES = "#report_summaries > div";

/** The three chart boxes, top to bottom, with the size of each and of the canvas in it. */
export function chartBoxes(driver: WebDriver): Promise<ChartBox[]> {
  return driver.executeScript(`
    return [...document.querySelectorAll(arguments[0])].map((box) => {
      const canvas = box.querySelector("canvas");
      const size = (element) => ({ width: element?.clientWidth ?? 0, height: element?.clientHeight ?? 0 });
      return { box: size(box), canvas: size(canvas) };
    });
  `, CHART_BOXES);
}

/** The x position in CSS pixels of a time on an axis from min to max, in a chart `width` wide. */
export function xOf(time: Date, range: { min: Date; max: Date }, width: number): number {
  const share = (time.getTime() - range.min.getTime()) / (range.max.getTime() - range.min.getTime());
  return width * (GRID.left + share * (1 - GRID.left - GRID.right));
}

type Pixel = [number, number, number, number];

// Runs in the page: the pixels of one canvas column inside the grid, bottom up, one per CSS pixel.
const columnScript = `
  const [selector, index, x, grid] = arguments;
  const canvas = document.querySelectorAll(selector)[index]?.querySelector("canvas");
  if (!canvas) return [];
  const scale = canvas.width / canvas.clientWidth;
  const data = canvas.getContext("2d").getImageData(Math.round(x * scale), 0, 1, canvas.height).data;
  const pixels = [];
  const bottom = Math.floor(canvas.clientHeight * (1 - grid.bottom)) - 2;
  for (let y = bottom; y >= canvas.clientHeight * grid.top; y--) {
    const at = Math.round(y * scale) * 4;
    pixels.push([data[at], data[at + 1], data[at + 2], data[at + 3]]);
  }
  return pixels;
`;

function seriesColour([r, g, b, a]: Pixel): string | undefined {
  if (a < 128) return undefined;
  for (const [name, [cr, cg, cb]] of Object.entries(COLOURS)) {
    // Areas are drawn at opacity 0.8, so grid lines under them shift the colour a little.
    if (Math.hypot(r - cr, g - cg, b - cb) < 45) return name;
  }
  return undefined;
}

/**
 * The series colours that the column at x (CSS pixels) of chart `index` shows, bottom up: each
 * colour that covers at least 3 pixels in a run, once per run; empty where no area is drawn.
 */
export async function stackAt(driver: WebDriver, index: number, x: number): Promise<string[]> {
  const pixels: Pixel[] = await driver.executeScript(columnScript, CHART_BOXES, index, x, GRID);
  const stack: string[] = [];
  let run: string | undefined;
  let length = 0;
  for (const colour of pixels.map(seriesColour)) {
    length = colour === run ? length + 1 : 1;
    run = colour;
    if (colour && length === 3 && stack[stack.length - 1] !== colour) stack.push(colour);
  }
  return stack;
}

/**
 * How many pixels of the save-as-image icon's place (15 pixels square, 5 from the top right corner)
 * are drawn in the icon's grey.
 */
export function toolboxIconPixels(driver: WebDriver, index: number): Promise<number> {
  return driver.executeScript(`
    const canvas = document.querySelectorAll(arguments[0])[arguments[1]]?.querySelector("canvas");
    if (!canvas) return 0;
    const scale = canvas.width / canvas.clientWidth;
    const [left, size] = [canvas.width - Math.round(20 * scale), Math.round(15 * scale)];
    const data = canvas.getContext("2d").getImageData(left, Math.round(5 * scale), size, size).data;
    let grey = 0;
    for (let at = 0; at < data.length; at += 4) {
      if (data[at + 3] > 128 && Math.hypot(data[at] - 102, data[at + 1] - 102, data[at + 2] - 102) < 40) grey++;
    }
    return grey;
  `, CHART_BOXES, index);
}

/**
 * Clicks the save-as-image icon of chart `index` as the person does, with the mouse at the icon's
 * place; the pointer then leaves the chart again, which otherwise shows its tooltip and the points
 * under it.
 */
export async function clickSaveAsImage(driver: WebDriver, index: number): Promise<void> {
  const { right, top } = await driver.executeScript<{ right: number; top: number }>(`
    const surface = document.querySelectorAll(arguments[0])[arguments[1]].querySelector("canvas").parentElement;
    surface.scrollIntoView({ block: "nearest" });
    return surface.getBoundingClientRect().toJSON();
  `, CHART_BOXES, index);
  const [window] = await windowsOfClass("Vardeko");
  await clickInWindow(window, Math.round(right - 12), Math.round(top + 12));
  await pointerToCorner();
}

/** Waits until `probe` gives what is expected: charts animate into place. */
export async function untilSettled<T>(driver: WebDriver, probe: () => Promise<T>, expected: T): Promise<void> {
  let last: T | undefined;
  try {
    await driver.wait(async () => JSON.stringify((last = await probe())) === JSON.stringify(expected), 20_000);
  } catch {
    expect(last).toEqual(expected);
  }
}
