// The summary page's menu: a toggle in the window's top right corner that opens a pane of the views and
// the way to the configuration page.
import { List, X } from "phosphor-solid";
import { createSignal, For, onMount, Show, useContext } from "solid-js";

import { I18nContext } from "../foundation/i18n-context";
import { Util } from "../foundation/util";
import type { ViewKey } from "./view-key";

interface MenuItem {
  text: string;
  key: ViewKey;
}

const VIEW_ITEMS: readonly MenuItem[] = [
  { text: "Index Charts", key: "index" },
  { text: "Report Table", key: "table" },
  { text: "Report Table (out of config)", key: "table-out" },
];

const OTHER_ITEMS: readonly MenuItem[] = [{ text: "Config", key: "config" }];

export interface MenuPaneProps {
  /** Runs the chosen item; the menu closes once it has finished. */
  clickHandler: (key: ViewKey) => Promise<void>;
}

export function MenuPane(props: MenuPaneProps) {
  const { t } = useContext(I18nContext);
  const [menuOpen, setMenuOpen] = createSignal(false);
  const close = () => setMenuOpen(false);

  // A handler that fails leaves the menu open.
  const choose = (key: ViewKey) =>
    props.clickHandler(key).then(close, (error) => console.error(`[MenuPane] ${key}: ${Util.errorInfo(error)}`));

  const Items = (itemProps: { items: readonly MenuItem[] }) => (
    <For each={itemProps.items}>
      {(item) => (
        <button class="text-start hover:bg-gray-950" onClick={() => choose(item.key)}>
          {t(item.text, "Menu")}
        </button>
      )}
    </For>
  );

  const Overlay = () => {
    let overlay!: HTMLDivElement;
    // The focus goes to the overlay at once, so that Escape closes the menu without a click first.
    onMount(() => overlay.focus());
    return (
      <div
        ref={overlay}
        id="menu-pane"
        class="absolute bg-transparent z-10 w-full h-full flex flex-row-reverse"
        tabindex="0"
        onKeyUp={(event) => {
          if (event.key.toLowerCase() === "escape") close();
        }}
      >
        <div class="bg-gray-950 flex flex-col justify-between items-stretch px-4 pt-12 pb-4">
          <div id="menu-contents" class="flex flex-col gap-y-4 justify-items-stretch">
            <Items items={VIEW_ITEMS} />
          </div>
          <div id="menu-others" class="flex flex-col gap-y-4 justify-items-end items-stretch">
            <Items items={OTHER_ITEMS} />
          </div>
        </div>
        <div id="remaining-pane" class="bg-gray-500/50 grow shrink" onClick={close} />
      </div>
    );
  };

  return (
    <>
      <div class="absolute z-20 end-1 top-1 bg-transparent">
        <button class="text-xl hover:bg-gray-950" onClick={() => setMenuOpen(!menuOpen())}>
          <Show when={menuOpen()} fallback={<List size={32} />}>
            <X size={32} />
          </Show>
        </button>
      </div>
      <Show when={menuOpen()}>
        <Overlay />
      </Show>
    </>
  );
}
