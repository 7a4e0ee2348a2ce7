// The page of route "/": imports the waiting report files of every monitored domain with visible
// progress, then shows the rows of the last days for one domain, as charts or as report tables.
import { useNavigate } from "@solidjs/router";
import { batch, createMemo, createSignal, For, Match, onCleanup, onMount, Show, Switch, useContext } from "solid-js";

import { ConfigContext } from "../foundation/config-context";
import { ConfigConstants, DEFAULT_CONFIGURATION, daysShown, MIN_DAYS_SHOWN } from "../foundation/configuration";
import { I18nContext } from "../foundation/i18n-context";
import { Log } from "../foundation/log";
import { ProcedureRegistryContext } from "../foundation/procedure-registry";
import { Util } from "../foundation/util";
import type { ProcessState } from "../report/report-processor";
import { DmarcDispositionChart } from "./charts/dmarc-disposition-chart";
import { DmarcResultChart } from "./charts/dmarc-result-chart";
import { OutOfConfigDispositionChart } from "./charts/out-of-config-disposition-chart";
import { ConfigMissingNotice } from "./config-missing-notice";
import { DmarcImport, type ImportFailure } from "./dmarc-import";
import { DatabaseFailureNotice, ImportFailureNotices } from "./failure-notices";
import { MenuPane } from "./menu-pane";
import { pacedProgress } from "./progress-pacer";
import { createReportRows } from "./report-rows";
import { ReportTable } from "./report-table";
import { rowsOfDomain, serverAddressesOf, splitByServerAddress } from "./summary-rows";
import { isSummaryView, type SummaryView, type ViewKey } from "./view-key";


// Only a host that can no longer take log lines gets here; the page goes on without them.
const reportFailure = (failure: unknown) => console.error("[summaryPage]", Util.errorInfo(failure));

export function summaryPage() {
  const configContext = useContext(ConfigContext);
  const { t } = useContext(I18nContext);
  const registry = useContext(ProcedureRegistryContext);
  const navigate = useNavigate();

  const [loading, setLoading] = createSignal(true);
  const [processingDomain, setProcessingDomain] = createSignal("");
  const [nFiles, setNFiles] = createSignal(0);
  const [nDone, setNDone] = createSignal(0);
  const [selectedDomain, setSelectedDomain] = createSignal("");
  const [view, setView] = createSignal<SummaryView>("index");
  const [importFailures, setImportFailures] = createSignal<ImportFailure[]>([]);
  // "Today" for the charts and tables, never refreshed while the page lives.
  const dateNow = new Date();

  const daysToShow = () => configContext?.config.daysToShow ?? DEFAULT_CONFIGURATION.daysToShow;
  const { rows, failure: readFailure, readData } = createReportRows(() => daysShown(daysToShow()));
  const domains = createMemo(() => Object.keys(configContext?.config.configOnDomain ?? {}));
  const hasConfig = () => domains().length > 0;
  const splitRows = createMemo(() =>
    splitByServerAddress(
      rowsOfDomain(rows(), selectedDomain()),
      serverAddressesOf(configContext?.config, selectedDomain()),
    ),
  );
  const inConfigRows = () => splitRows().inConfig;
  const outOfConfigRows = () => splitRows().outOfConfig;

  const showProgress = (domain: string, state: ProcessState) =>
    batch(() => {
      setProcessingDomain(domain);
      setNFiles(state.nFiles);
      setNDone(state.nDone);
    });
  const dmarcImport = new DmarcImport(pacedProgress(showProgress));

  async function initialLoad(): Promise<void> {
    setLoading(true);
    if (configContext && hasConfig()) {
      const failures = await dmarcImport.processDmarc(configContext.config.configOnDomain).catch(reportFailure);
      setImportFailures(failures ?? []);
      await readData().catch(reportFailure);
    }
    setSelectedDomain(domains()[0] ?? "");
    setLoading(false);
  }

  // A smaller number reads nothing: the rows held already cover it.
  async function changeDaysToShow(n: number): Promise<void> {
    if (!configContext || !(n >= MIN_DAYS_SHOWN)) return;
    const grew = n > configContext.config.daysToShow;
    configContext.setConfig("daysToShow", n);
    await configContext.saveConfig(configContext.config);
    if (grew) readData().catch(reportFailure);
  }

  async function handleMenuClick(key: ViewKey): Promise<void> {
    if (key === "config") navigate("/config");
    else if (isSummaryView(key)) setView(key);
  }

  onMount(() => {
    const mounted = Log.i("[summaryPage] onMount");
    registry.add(dmarcImport.abortImport);
    // The page leaves its loading state also when the host took no log line.
    mounted.catch(reportFailure).then(initialLoad);
  });
  // A run still under way goes on without a screen; closing the window no longer waits for it.
  onCleanup(() => {
    registry.delete(dmarcImport.abortImport);
    Log.i("[summaryPage] onCleanup finished").catch(reportFailure);
  });

  const LoadedContent = () => (
    <>
      <div id="report-control-elements" class="flex flex-row gap-x-2">
        <select class="grow p-1 bg-inherit border-2 rounded" onChange={(event) => setSelectedDomain(event.currentTarget.value)}>
          <For each={domains()}>
            {(domain) => (
              <option class="bg-black" value={domain} selected={domain === selectedDomain()}>
                {domain}
              </option>
            )}
          </For>
        </select>
        <Show when={view() === "index"}>
          <label for="inputDaysToShow" class="grow-0 p-1">
            {t("Days to show", "Summary")} :
          </label>
          {/* Bound by value, so that a stored number that is no choice shows none. */}
          <select
            id="inputDaysToShow"
            class="grow-0 p-1 w-20 bg-inherit border-2 rounded"
            value={String(daysToShow())}
            onChange={(event) => changeDaysToShow(parseInt(event.currentTarget.value, 10))}
          >
            <For each={ConfigConstants.SHOW_DAYS_CANDIDATE}>
              {(days) => (
                <option class="bg-black" value={days}>
                  {days}
                </option>
              )}
            </For>
          </select>
        </Show>
      </div>
      <ImportFailureNotices failures={importFailures()} />
      <Switch>
        <Match when={readFailure()}>
          {(reason) => <DatabaseFailureNotice reason={reason()} />}
        </Match>
        <Match when={view() === "index"}>
          <div id="report_summaries" class="flex flex-col gap-y-2 overflow-y-auto">
            <DmarcResultChart reports={inConfigRows()} dateNow={dateNow} />
            <DmarcDispositionChart reports={inConfigRows()} dateNow={dateNow} />
            <OutOfConfigDispositionChart reports={outOfConfigRows()} dateNow={dateNow} />
          </div>
        </Match>
        <Match when={view() === "table"}>
          <ReportTable reports={inConfigRows()} dateNow={dateNow} domainToShow={selectedDomain()} tableStyle="normal" />
        </Match>
        <Match when={view() === "table-out"}>
          <ReportTable
            reports={outOfConfigRows()}
            dateNow={dateNow}
            domainToShow={selectedDomain()}
            tableStyle="out-of-config"
          />
        </Match>
      </Switch>
    </>
  );

  return (
    <>
      <MenuPane clickHandler={handleMenuClick} />
      <div class="w-full h-full flex flex-col gap-y-2 p-2">
        <div id="summary-page-header" class="flex flex-row justify-between items-center border-b-2 pb-1">
          <h1 class="text-xl">{t("Reports", "Summary")}</h1>
          <div class="flex flex-row items-center" />
        </div>
        <Switch>
          <Match when={!hasConfig()}>
            <ConfigMissingNotice />
          </Match>
          <Match when={loading() && nFiles() < 1}>
            <div />
          </Match>
          <Match when={loading()}>
            {/* Sized by the page, not by its text, so that a new count lays out and paints this box alone. */}
            <div class="grow min-h-0 overflow-hidden [contain:strict]">
              {t("Processing", "Summary")} [{processingDomain()}] ({nDone()}/{nFiles()})
            </div>
          </Match>
          <Match when={!loading()}>
            <LoadedContent />
          </Match>
        </Switch>
      </div>
    </>
  );
}
