// The page's root: the page-wide providers, the routes, and the start of the page.
import { Route, Router } from "@solidjs/router";
import { onMount } from "solid-js";

import { ConfigPage } from "../config/config-page";
import { summaryPage } from "../summary/summary-page";
import { ConfigProvider } from "./config-context";
import { I18nProvider } from "./i18n-context";
import { NotFoundPage } from "./not-found-page";
import { startPage } from "./page-lifecycle";
import { procedureRegistry, ProcedureRegistryProvider } from "./procedure-registry";
import { Util } from "./util";

/** "/" and "/config", and every other path to "Not found"; links are followed without a reload. */
export function AppRoutes() {
  return (
    <Router>
      <Route path="/" component={summaryPage} />
      <Route path="/config" component={ConfigPage} />
      <Route path="*paramName" component={NotFoundPage} />
    </Router>
  );
}

export function App() {
  // Runs beside the providers' loading; the pages do not wait for it.
  onMount(() => {
    startPage(procedureRegistry).catch((error) => console.error(`[App] start: ${Util.errorInfo(error)}`));
  });
  return (
    <ProcedureRegistryProvider>
      <ConfigProvider>
        <I18nProvider>
          <AppRoutes />
        </I18nProvider>
      </ConfigProvider>
    </ProcedureRegistryProvider>
  );
}
