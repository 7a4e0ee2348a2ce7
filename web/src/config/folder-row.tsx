// One folder of a domain: its label, the path as text, and the button that picks it in the folder
// dialog; below them, for a folder the program may not use, what mends it.
import { Show, useContext } from "solid-js";

import { I18nContext } from "../foundation/i18n-context";

export interface FolderRowProps {
  id: string;
  label: "Folder (reports placed)" | "Folder (for finished reports)";
  path: string;
  /** The host refuses the folder: never picked, or its grant was lost. */
  refused: boolean;
  onSelect: () => void;
}

export function FolderRow(props: FolderRowProps) {
  const i18n = useContext(I18nContext);
  return (
    <>
      <div id={props.id} class="flex flex-row items-stretch justify-stretch gap-x-2">
        <span class="grow-0 p-1">{i18n.t(props.label, "Config")}</span>
        <span class="grow p-1">{props.path}</span>
        <button class="grow-0 border-2 p-1 rounded" onClick={() => props.onSelect()}>
          {i18n.t("Select", "Config")}
        </button>
      </div>
      <Show when={props.refused}>
        <div id={`${props.id}_refused`} role="alert" class="border-2 rounded p-1 border-red-700">
          {i18n.t("The program may not use this folder: pick it again with its Select button.", "Config")}
        </div>
      </Show>
    </>
  );
}
