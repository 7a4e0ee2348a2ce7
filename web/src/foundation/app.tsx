// The page's root: the page-wide providers, the routes, and the start of the page.
import { Route, Router } from "@solidjs/router";
import { onMount, type Component } from "solid-js";

import { ConfigPage } from "../config/config-page";
import { summaryPage } from "../summary/summary-page";
import { ConfigProvider } from "./config-context";
import { I18nProvider } from "./i18n-context";
import { NotFoundPage } from "./not-found-page";
import { startPage } from "./page-lifecycle";
import { procedureRegistry, ProcedureRegistryProvider } from "./procedure-registry";
import { Util } from "./util";

/** The paths the router knows: "*paramName" takes every other path, binding it to a parameter no page reads. */
export type RoutePath = "/" | "/config" | "*paramName";

const ROUTES: readonly (readonly [RoutePath, Component])[] = [
  ["/", summaryPage],
  ["/config", ConfigPage],
  ["*paramName", NotFoundPage],
];

/** Links inside the pages are followed without a reload. */
export function AppRoutes() {
  return <Router>{ROUTES.map(([path, component]) => <Route path={path} component={component} />)}</Router>;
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
