// The native file choosers as a person uses them: a path typed into one, then Return, or Escape to cancel.
import type { WebDriver } from "selenium-webdriver";

import { eventually, focusWindowNamed, run, typeKeys } from "./desktop";
import { request } from "./page";

export const SAVE_DIALOG = "Save As";
const FOLDER_DIALOG = "Select Folder";

export async function dialogShown(name: string): Promise<boolean> {
  const { out } = await run("xdotool", ["search", "--onlyvisible", "--name", `^${name}$`]);
  return out.trim() !== "";
}

// While a file chooser still loads the folder of a typed path, or shows its list of completions, it
// takes a Return or an Escape for itself and stays open; a person then presses the key again.
export async function pressUntilClosed(dialog: string, key: string): Promise<void> {
  for (let attempt = 0; attempt < 5; attempt++) {
    await typeKeys(key);
    if (await eventually(async () => !(await dialogShown(dialog)))) return;
  }
  throw new Error(`the dialog "${dialog}" stayed open after ${key}`);
}

/** Waits for the save dialog, types the path and accepts it; the dialog adds its extension to a bare name. */
export async function saveAs(typed: string): Promise<void> {
  await focusWindowNamed(SAVE_DIALOG);
  await typeKeys({ text: typed });
  await pressUntilClosed(SAVE_DIALOG, "Return");
}

/** Has the page ask for the save dialog and chooses the path in it: the page may then write that file. */
export async function chooseSavePath(driver: WebDriver, path: string): Promise<void> {
  // xdotool types a character that the keyboard lacks by mapping it to a spare key for the moment of
  // the key press; on a loaded machine the dialog may read the key after the mapping is undone and
  // drop the character. The path is then chosen again, as a person would retype it.
  let chosen: unknown[] = [];
  for (let attempt = 0; attempt < 3 && chosen[0] !== path; attempt++) {
    const answer = request(driver, "dialog|save", { options: {} });
    await saveAs(path);
    chosen = await answer;
  }
  if (chosen[0] !== path) throw new Error(`the save dialog answered ${JSON.stringify(chosen)} for ${path}`);
}

/** Waits for the folder dialog and types the folder into its location field, which it then shows. */
export async function typeFolder(folder: string): Promise<void> {
  await focusWindowNamed(FOLDER_DIALOG);
  await typeKeys("ctrl+l", { text: folder }, "Delete");
}

/** Waits for the folder dialog, types the folder and accepts it. */
export async function chooseFolder(folder: string): Promise<void> {
  await typeFolder(folder);
  await pressUntilClosed(FOLDER_DIALOG, "Return");
}

/** Waits for the save dialog and cancels it. */
export async function cancelSaveDialog(): Promise<void> {
  await focusWindowNamed(SAVE_DIALOG);
  await pressUntilClosed(SAVE_DIALOG, "Escape");
}
