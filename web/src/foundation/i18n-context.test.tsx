import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { render, screen } from "@solidjs/testing-library";
import { useContext } from "solid-js";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

import { placeProgram, startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests, type Recording } from "../../test/recording-transport";
import { ConfigContext, ConfigProvider, type ConfigContextValue } from "./config-context";
import { saveConfiguration } from "./configuration";
import { I18nContext, I18nProvider, type I18nContextValue } from "./i18n-context";

describe("the language of the pages", () => {
  let programFolder: string;
  let host: HeadlessHost;
  let requests: Recording;

  beforeAll(async () => {
    programFolder = mkdtempSync(join(tmpdir(), "vardeko-program-"));
    mkdirSync(join(programFolder, "lang"));
    writeFileSync(join(programFolder, "lang", "fr.json"), '{"General":{"English":"Français"},"Config":{"Save":"Enregistrer"}}');
    host = startHeadlessHost(undefined, placeProgram(programFolder));
    requests = recordRequests(host.transport);
    const domain = { pathSource: "/in", pathProcessed: "/done", serverAddresses: "192.0.2.1" };
    await saveConfiguration({ locale: "de", daysToShow: 30, domainToShow: "", configOnDomain: { "example.com": domain } });
  });
  afterAll(async () => {
    vi.restoreAllMocks();
    await host.dispose();
    rmSync(programFolder, { recursive: true, force: true });
  });

  it("settles the configured language at start and follows every later choice", async () => {
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["fr-CA"]);
    let i18n: I18nContextValue | undefined;
    let configContext: ConfigContextValue | undefined;
    const Probe = () => {
      i18n = useContext(I18nContext);
      // Taken out of the context, as pages do: it must still follow the language.
      const { t } = i18n;
      configContext = useContext(ConfigContext)!;
      return (
        <p>
          {t("Save", "Config")} {configContext!.config.locale}
        </p>
      );
    };
    const { container, unmount } = render(() => (
      <ConfigProvider>
        <I18nProvider>
          <Probe />
        </I18nProvider>
      </ConfigProvider>
    ));
    expect(container.textContent).toBe("");
    await screen.findByText("Enregistrer fr");
    // The language found at start in place of the stored one is no change to write.
    requests.clear();
    await configContext!.saveChangedConfig();
    expect(requests.names().filter((name) => name.startsWith("store|"))).toEqual([]);
    expect(await i18n!.enumerateLocales()).toEqual([
      { locale: "en", name: "English" },
      { locale: "fr", name: "Français" },
    ]);

    requests.clear();
    await i18n!.updateDict("en", i18n!.dict);
    await screen.findByText("Save en");
    expect(requests.sent).toEqual([]);
    await i18n!.updateDict("fr", i18n!.dict);
    await screen.findByText("Enregistrer fr");
    unmount();
  });

  it("outside its provider translates nothing", () => {
    let i18n: I18nContextValue | undefined;
    const Probe = () => {
      i18n = useContext(I18nContext);
      return null;
    };
    render(() => <Probe />).unmount();
    expect(i18n!.t("Save", "Config")).toBe("");
  });
});
