// The X display the program runs on: its windows, keys typed into them and a window manager's requests.
import { execFile, spawn } from "node:child_process";

import x11 from "x11";

export function run(file: string, args: string[], env?: NodeJS.ProcessEnv): Promise<{ code: number | null; out: string }> {
  return new Promise((done) => {
    const child = execFile(file, args, { env, timeout: 30_000 }, (_error, out) => done({ code: child.exitCode, out }));
  });
}

async function xdotool(...args: string[]): Promise<string> {
  const { code, out } = await run("xdotool", args);
  if (code !== 0) throw new Error(`xdotool ${args.join(" ")} ended with ${code}`);
  return out;
}

// Visible top-level windows whose class matches, as X window ids.
export async function windowsOfClass(windowClass: string): Promise<number[]> {
  const { out } = await run("xdotool", ["search", "--onlyvisible", "--class", windowClass]);
  return out.split(/\s+/).filter(Boolean).map(Number);
}

export async function windowExists(window: number): Promise<boolean> {
  return (await run("xwininfo", ["-id", String(window)])).code === 0;
}

/** Waits until a visible window with this title shows, and gives it the keyboard. */
export async function focusWindowNamed(title: string): Promise<void> {
  const [id] = (await xdotool("search", "--sync", "--onlyvisible", "--name", `^${title}$`)).split(/\s+/).filter(Boolean);
  await xdotool("windowfocus", "--sync", id);
}

/** Types into the focused window: each step is either keys to press ("ctrl+l") or { text }. */
export async function typeKeys(...steps: (string | { text: string })[]): Promise<void> {
  for (const step of steps) {
    if (typeof step === "string") await xdotool("key", step);
    else await xdotool("type", step.text);
  }
}

export async function eventually(check: () => Promise<boolean>): Promise<boolean> {
  for (let attempt = 0; attempt < 100; attempt++) {
    if (await check()) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return false;
}

/**
 * Asks a window to close as a window manager does for its close button: a WM_DELETE_WINDOW message.
 * (There is no window manager on the test display, and xdotool's windowclose destroys instead of asking.)
 * Rejects when the window does not exist.
 */
export function askToClose(window: number): Promise<void> {
  return withDisplay(async (display) => {
    const client = display.client;
    const atom = (name: string) =>
      new Promise<number>((done, fail) => client.InternAtom(false, name, (error, atom) => (error ? fail(error) : done(atom))));
    // The server's answer to the message itself comes as the client's error event, if at all.
    const refused = new Promise<never>((_done, fail) => client.on("error", fail));
    const protocols = await atom("WM_PROTOCOLS");
    const deleteWindow = await atom("WM_DELETE_WINDOW");
    const message = Buffer.alloc(32);
    message[0] = 33; // ClientMessage
    message[1] = 32; // format: 32-bit data
    message.writeUInt32LE(window, 4);
    message.writeUInt32LE(protocols, 8);
    message.writeUInt32LE(deleteWindow, 12);
    // data[1], the time stamp, stays CurrentTime.
    client.SendEvent(window, false, 0, message);
    await Promise.race([client.sync(), refused]);
  });
}

// A connection of its own to the test display, closed once `use` is done with it.
async function withDisplay<T>(use: (display: x11.Display) => Promise<T>): Promise<T> {
  const display = await new Promise<x11.Display>((done, fail) =>
    x11.createClient((error, display) => (error ? fail(error) : done(display))),
  );
  try {
    return await use(display);
  } finally {
    await new Promise<void>((done) => display.client.close(() => done()));
  }
}

export interface Area {
  x: number;
  y: number;
  width: number;
  height: number;
}

const ZPIXMAP = 2;
const ALL_PLANES = 0xffffffff;

/** The red, green and blue of each pixel of a part of the screen, row by row, as the screen shows it now. */
export function screenPixels(area: Area): Promise<[number, number, number][]> {
  return withDisplay(async (display) => {
    const { x, y, width, height } = area;
    const image = await new Promise<x11.Image>((done, fail) =>
      display.client.GetImage(ZPIXMAP, display.screen[0].root, x, y, width, height, ALL_PLANES, (error, image) =>
        error ? fail(error) : done(image),
      ),
    );
    if (image.depth !== 24) throw new Error(`a screen of depth ${image.depth}, not the test display's 24`);
    // Four bytes a pixel, blue first.
    const pixels: [number, number, number][] = [];
    for (let at = 0; at + 4 <= image.data.length; at += 4) pixels.push([image.data[at + 2], image.data[at + 1], image.data[at]]);
    return pixels;
  });
}

/** A window's place and size on the screen. */
export async function windowGeometry(window: number): Promise<Area> {
  const fields = Object.fromEntries(
    (await xdotool("getwindowgeometry", "--shell", String(window)))
      .split("\n")
      .filter(Boolean)
      .map((line) => line.split("=")),
  );
  return { x: Number(fields.X), y: Number(fields.Y), width: Number(fields.WIDTH), height: Number(fields.HEIGHT) };
}

/** Moves a window to a place of the screen and gives it a size, as a user does by dragging its frame. */
export async function placeWindow(window: number, place: Area): Promise<void> {
  await xdotool("windowmove", "--sync", String(window), String(place.x), String(place.y));
  await xdotool("windowsize", "--sync", String(window), String(place.width), String(place.height));
}

/** Presses the first mouse button at a point of the screen, as a drag begins. */
export async function pressAt(x: number, y: number): Promise<void> {
  await xdotool("mousemove", "--sync", String(x), String(y), "mousedown", "1");
}

/** Moves the mouse pointer to a point of the screen. */
export async function moveTo(x: number, y: number): Promise<void> {
  await xdotool("mousemove", "--sync", String(x), String(y));
}

// The screen of the test display (see the Makefile's xvfb-run).
export const screen = { width: 1280, height: 1024 };

/** Moves the mouse pointer to the screen's last corner, where no window of the tests lies. */
export function pointerToCorner(): Promise<void> {
  return moveTo(screen.width - 1, screen.height - 1);
}

/** Clicks the first mouse button at a point of a window, as a person does. */
export async function clickInWindow(window: number, x: number, y: number): Promise<void> {
  // Without --sync, which waits for ever when the pointer is there already; the server takes the
  // move before the click all the same.
  await xdotool("mousemove", "--window", String(window), String(x), String(y), "click", "1");
}

/** Lets the first mouse button go, as a drag ends. */
export async function release(): Promise<void> {
  await xdotool("mouseup", "1");
}

// The root's children, the top-most first.
async function stacking(): Promise<number[]> {
  const { out } = await run("xwininfo", ["-root", "-children"]);
  return [...out.matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => parseInt(m[1], 16));
}

/** Whether window `upper` lies above window `lower` in the stacking order. */
export async function isAbove(upper: number, lower: number): Promise<boolean> {
  const order = await stacking();
  return order.indexOf(upper) !== -1 && order.indexOf(upper) < order.indexOf(lower);
}

/** Opens another program's window over most of the screen, once it shows; `close` ends that program. */
export async function openCoveringWindow(): Promise<{ window: number; close(): void }> {
  const other = spawn("xmessage", ["-geometry", "1000x800+0+0", "another program"]);
  const shown = await eventually(async () => (await windowsOfClass("Xmessage")).length === 1);
  if (!shown) {
    other.kill();
    throw new Error("the covering window did not show");
  }
  const [window] = await windowsOfClass("Xmessage");
  return { window, close: () => other.kill() };
}
