// The window title and the page's dialogs; every failure of the host comes through.
import { HostApp, HostDialog, HostWindow, type DialogFilter, type MessageDialogOptions } from "../host";

async function setWindowTitle(): Promise<void> {
  const name = await HostApp.name();
  const version = await HostApp.version();
  await HostWindow.setTitle(`${name} ${version}`);
}

/** The chosen folder, or null on cancel; the folder becomes reachable for the page's file requests. */
const openDirectoryDialog = (): Promise<string | null> => HostDialog.pickFolder();

/** The chosen path, or null on cancel; the path becomes writable for the page. */
const saveDialog = (filters: DialogFilter[]): Promise<string | null> => HostDialog.pickSavePath(filters);

/** Without options the host shows its own default title and kind. */
async function showMessageDialog(message: string, options?: MessageDialogOptions): Promise<void> {
  await HostDialog.showMessage(message, options);
}

export const WindowUtil = {
  setWindowTitle,
  openDirectoryDialog,
  saveDialog,
  showMessageDialog,
  getAppVersion: (): Promise<string> => HostApp.version(),
};
