// One folder of a domain: its label, the path as text, and the button that picks it in the folder dialog.
import { useContext } from "solid-js";

import { I18nContext } from "../foundation/i18n-context";

export interface FolderRowProps {
  id: string;
  label: "Folder (reports placed)" | "Folder (for finished reports)";
  path: string;
  onSelect: () => void;
}

export function FolderRow(props: FolderRowProps) {
  const i18n = useContext(I18nContext);
  return (
    <div id={props.id} class="flex flex-row items-stretch justify-stretch gap-x-2">
      <span class="grow-0 p-1">{i18n.t(props.label, "Config")}</span>
      <span class="grow p-1">{props.path}</span>
      <button class="grow-0 border-2 p-1 rounded" onClick={() => props.onSelect()}>
        {i18n.t("Select", "Config")}
      </button>
    </div>
  );
}
