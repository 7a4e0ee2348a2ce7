// The configuration page: the monitored domains with their folders and server addresses, and the language.
// Save, Delete and the language change the live configuration only; the back link, or closing the
// window, writes all of it when it differs from what the settings store holds.
import { batch, createMemo, createSignal, onCleanup, onMount, Show, useContext } from "solid-js";

import { ConfigContext, type ConfigContextValue } from "../foundation/config-context";
import { storedConfig } from "../foundation/configuration";
import { DomainConfigUtil } from "../foundation/domain-config";
import { I18nContext } from "../foundation/i18n-context";
import { Log } from "../foundation/log";
import { ProcedureRegistryContext } from "../foundation/procedure-registry";
import { WindowUtil } from "../foundation/window-util";
import { DomainNameControl } from "./domain-name-control";
import { canSave, modeOf, resetState, usedElsewhere, type EditState, type FolderKind } from "./edit-state";
import { FolderRow } from "./folder-row";
import { LanguageSelect } from "./language-select";
import { refusedFolder } from "./refused-folder";

const BUTTON = "border-2 p-1 rounded disabled:opacity-50";

// The page's own log lines are not waited for, and a failed one changes nothing.
const logLater = (message: string) => void Log.i(message).catch(() => undefined);

export function ConfigPage() {
  const configContext = useContext(ConfigContext);
  return configContext && <ConfigForm configContext={configContext} />;
}

function ConfigForm(props: { configContext: ConfigContextValue }) {
  const configContext = props.configContext;
  const i18n = useContext(I18nContext);
  const registry = useContext(ProcedureRegistryContext);
  const t = (text: string) => i18n.t(text, "Config");

  const [state, setState] = createSignal<EditState>({
    adding: false,
    currentDomain: "",
    editedConfig: DomainConfigUtil.makeDefault(),
  });
  const domains = () => configContext.config.configOnDomain;
  const domainNames = createMemo(() => Object.keys(domains()));
  const hasDomains = () => domainNames().length > 0;
  const mode = createMemo(() => modeOf(domains(), state()));
  const saveEnabled = () => mode() !== "viewing" && canSave(domains(), state());

  const [picks, setPicks] = createSignal(0);
  const sourceRefused = refusedFolder(createMemo(() => state().editedConfig.pathSource), picks);
  const processedRefused = refusedFolder(createMemo(() => state().editedConfig.pathProcessed), picks);

  const change = (changes: Partial<EditState>) => setState({ ...state(), ...changes });
  const edit = (changes: Partial<EditState["editedConfig"]>) => change({ editedConfig: { ...state().editedConfig, ...changes } });
  const resetEdit = () => setState(resetState(domains(), state()));

  const beginAdding = () => change({ adding: true, editedConfig: DomainConfigUtil.makeDefault() });

  const chooseDomain = (name: string) => {
    const stored = storedConfig(domains(), name);
    if (stored) change({ currentDomain: name, editedConfig: DomainConfigUtil.duplicate(stored) });
  };

  const selectFolder = async (kind: FolderKind) => {
    const folder = await WindowUtil.openDirectoryDialog();
    if (folder === null) return;
    if (usedElsewhere(domains(), state().currentDomain, folder)) {
      setPicks(picks() + 1);
      WindowUtil.showMessageDialog(t("This folder is already used.")).catch(() => undefined);
      return;
    }
    // One question for each folder shown, the picked one asked by its new path.
    batch(() => {
      setPicks(picks() + 1);
      edit(kind === "source" ? { pathSource: folder } : { pathProcessed: folder });
    });
  };

  const saveConfig = () => {
    if (!canSave(domains(), state())) return;
    const { currentDomain, editedConfig } = state();
    configContext.setConfig("configOnDomain", currentDomain, editedConfig);
    logLater(`[saveConfig] domain [${currentDomain}] saved in memory`);
    resetEdit();
  };

  const deleteConfig = () => {
    const { currentDomain } = state();
    configContext.setConfig((config) => {
      delete config.configOnDomain[currentDomain];
    });
    logLater(`[deleteConfig] domain [${currentDomain}] deleted`);
    resetEdit();
  };

  // A new name that was never saved is dropped with the edits.
  const cancelEdit = () => resetEdit();

  // The write goes on in the background while the router already shows "/".
  const leave = () => void configContext.saveChangedConfig();
  // Closing the window leaves the page as the back link does: what the user saved is written, and
  // the window waits for it.
  const writeOnClose = (): Promise<void> => configContext.saveChangedConfig();

  onMount(async () => {
    registry.add(writeOnClose);
    await Log.i("[ConfigPage] onMount begins").catch(() => undefined);
    resetEdit();
  });
  onCleanup(() => {
    registry.delete(writeOnClose);
    logLater("[ConfigPage] onCleanup");
  });

  return (
    <div class="w-dvw h-dvh flex flex-col gap-y-2 p-2">
      <div id="config_header" class="flex flex-row items-center border-b-2 pb-1">
        <a href="/" class="text-xl px-2 mx-1 hover:bg-gray-700" onClick={leave}>
          {"<"}
        </a>
        <h1 class="text-xl mx-2">{t("Configurations")}</h1>
      </div>
      <div id="domain_config" class="flex flex-col gap-y-2 p-2">
        <div id="domain-select-and-add-button" class="flex flex-row items-stretch justify-stretch gap-x-2">
          <label class="grow-0 p-1">{t("domain name")}</label>
          <DomainNameControl
            adding={state().adding}
            domainNames={domainNames()}
            currentDomain={state().currentDomain}
            onNameReported={(name) => change({ currentDomain: name })}
            onDomainChosen={chooseDomain}
          />
          <button class={`grow-0 ${BUTTON}`} disabled={mode() !== "viewing"} onClick={beginAdding}>
            {"+ "}
            {t("Add")}
          </button>
        </div>
      </div>
      <Show when={hasDomains() || state().adding}>
        <FolderRow
          id="source_directory"
          label="Folder (reports placed)"
          path={state().editedConfig.pathSource}
          refused={sourceRefused()}
          onSelect={() => void selectFolder("source")}
        />
        <FolderRow
          id="destination_directory"
          label="Folder (for finished reports)"
          path={state().editedConfig.pathProcessed}
          refused={processedRefused()}
          onSelect={() => void selectFolder("processed")}
        />
        <div id="mail_servers_ip_addresses" class="flex flex-col items-stretch gap-y-1">
          <div>
            <label for="ip_address_input">
              {t("IP addresses of mail server")}
              {t("(set single address per line)")}
            </label>
          </div>
          <textarea
            id="ip_address_input"
            class="border-2 min-h-20 bg-inherit rounded"
            rows={4}
            required
            value={state().editedConfig.serverAddresses}
            onInput={(event) => edit({ serverAddresses: event.currentTarget.value })}
          />
        </div>
      </Show>
      <div id="control_buttons" class="flex flex-row justify-between">
        <div>
          <button class={BUTTON} disabled={!saveEnabled()} onClick={saveConfig}>
            {t("Save")}
          </button>
        </div>
        <div>
          <Show
            when={mode() === "viewing"}
            fallback={
              <button class={BUTTON} onClick={cancelEdit}>
                {i18n.t("Cancel", "General")}
              </button>
            }
          >
            <button class={BUTTON} disabled={!hasDomains()} onClick={deleteConfig}>
              {t("Delete")}
            </button>
          </Show>
        </div>
      </div>
      <hr class="m-2 border-2" />
      <div>
        {t("Language")}
        {" : "}
        <LanguageSelect locale={configContext.config.locale} />
      </div>
    </div>
  );
}
