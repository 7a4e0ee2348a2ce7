// Raw requests and host events from inside the program's page, as the page's own host library sends them.
import type { WebDriver } from "selenium-webdriver";

/** [answer] when the host answered, ["error", text] when it refused. */
export type Answer = [unknown] | ["error", string];

// Runs in the page: one request through the channel. Raw bodies arrive as lists of byte numbers.
const requestScript = `
  const [name, args, raw, done] = arguments;
  const headers = raw ? JSON.stringify(raw.headers) : undefined;
  const body = raw ? new Uint8Array(raw.body) : undefined;
  window.__VARDEKO_INVOKE__(name, JSON.stringify(args), headers, body)
    .then((answer) => done([answer]), (error) => done(["error", String(error)]));
`;

/**
 * Runs the body of an async function as a script element of the page, as a script smuggled into the
 * page would run (the driver's own scripts may pass by rules that hold for the page), and gives what
 * it returns; a failure as its text.
 */
export async function pageScript(driver: WebDriver, body: string): Promise<unknown> {
  return driver.executeAsyncScript(`
    const [body, done] = arguments;
    window.__e2eDone = done;
    const script = document.createElement("script");
    script.textContent = "(async () => {" + body + "})().then(window.__e2eDone, (e) => window.__e2eDone(String(e)));";
    document.body.append(script);
  `, body);
}

export function request(driver: WebDriver, name: string, args: object): Promise<Answer> {
  return driver.executeAsyncScript(requestScript, name, args, null);
}

/**
 * Sends a request that ends the page. The driver's command goes with the page, so its outcome tells
 * nothing: what the request did is for the caller to observe.
 */
export async function sendLast(driver: WebDriver, name: string, args: object): Promise<void> {
  const post = `window.__VARDEKO_INVOKE__(arguments[0], JSON.stringify(arguments[1]))`;
  await driver.executeScript(post, name, args).catch(() => undefined);
}

export function writeText(driver: WebDriver, path: string, text: string): Promise<Answer> {
  const raw = { headers: { path: encodeURIComponent(path), options: "{}" }, body: [...Buffer.from(text)] };
  return driver.executeAsyncScript(requestScript, "fs|write_text_file", {}, raw);
}

export type EventTarget = { kind: "Window"; label: string } | { kind: "Any" };

export interface Registration {
  event: string;
  /** The page's callback number, under which `received` finds what arrived. */
  handler: number;
  /** The host's registration id, for "event|unlisten". */
  id: number;
}

/** Registers a page callback for a host event that keeps every payload it receives. */
export async function listen(driver: WebDriver, event: string, target: EventTarget): Promise<Registration> {
  const handler: number = await driver.executeScript(`
    const handler = (window.__e2eHandlers = (window.__e2eHandlers ?? 1000) + 1);
    const payloads = ((window.__e2eReceived ??= {})[handler] = []);
    window.__VARDEKO_CALLBACKS__.set(handler, (message) => payloads.push(message.payload));
    return handler;
  `);
  const answer = await request(driver, "event|listen", { event, target, handler });
  if (answer.length === 2) throw new Error(answer[1]);
  return { event, handler, id: answer[0] as number };
}

export function unlisten(driver: WebDriver, registration: Registration): Promise<Answer> {
  return request(driver, "event|unlisten", { event: registration.event, eventId: registration.id });
}

/** The payloads that have reached the registration's callback so far. */
export function received(driver: WebDriver, registration: Registration): Promise<unknown[]> {
  return driver.executeScript(`return window.__e2eReceived[arguments[0]]`, registration.handler);
}

/** Waits until the registration's callback has received at least `count` payloads, and gives them. */
export async function receivedAtLeast(driver: WebDriver, registration: Registration, count: number): Promise<unknown[]> {
  let payloads: unknown[] = [];
  await driver.wait(async () => (payloads = await received(driver, registration)).length >= count, 10_000);
  return payloads;
}
