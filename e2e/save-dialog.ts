// The native save dialog as a person uses it: a path typed into it, then Return, or Escape to cancel.
import { eventually, focusWindowNamed, run, typeKeys } from "./desktop";

const SAVE_DIALOG = "Save As";

async function saveDialogShown(): Promise<boolean> {
  const { out } = await run("xdotool", ["search", "--onlyvisible", "--name", `^${SAVE_DIALOG}$`]);
  return out.trim() !== "";
}

// While the chooser still loads the folder of a typed path, or shows its list of completions, it takes
// a Return or an Escape for itself and stays open; a person then presses the key again.
async function pressUntilClosed(key: string): Promise<void> {
  for (let attempt = 0; attempt < 5; attempt++) {
    await typeKeys(key);
    if (await eventually(async () => !(await saveDialogShown()))) return;
  }
  throw new Error(`the save dialog stayed open after ${key}`);
}

/** Waits for the save dialog, types the path and accepts it; the dialog adds its extension to a bare name. */
export async function saveAs(typed: string): Promise<void> {
  await focusWindowNamed(SAVE_DIALOG);
  await typeKeys({ text: typed });
  await pressUntilClosed("Return");
}

/** Waits for the save dialog and cancels it. */
export async function cancelSaveDialog(): Promise<void> {
  await focusWindowNamed(SAVE_DIALOG);
  await pressUntilClosed("Escape");
}
