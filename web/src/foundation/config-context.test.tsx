import { mkdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { render, screen } from "@solidjs/testing-library";
import { createEffect, useContext, type JSX } from "solid-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests, type Recording } from "../../test/recording-transport";
import { HostStore } from "../host";
import { ConfigContext, ConfigProvider, type ConfigContextValue } from "./config-context";
import { loadConfiguration, saveConfiguration, type Configuration } from "./configuration";
import { storage } from "./storage";

const a = { pathSource: "/in/a", pathProcessed: "/done/a", serverAddresses: "192.0.2.1\n192.0.2.2" };
const b = { pathSource: "/in/b", pathProcessed: "/done/b", serverAddresses: "198.51.100.7" };

// The provider with one element in it that shows what `show` makes of the context; `context` gives
// the context once the provider has loaded.
function renderWithContext(show: (context: ConfigContextValue) => JSX.Element) {
  let context: ConfigContextValue | undefined;
  const Probe = () => {
    context = useContext(ConfigContext);
    return show(context!);
  };
  const rendered = render(() => (
    <ConfigProvider>
      <Probe />
    </ConfigProvider>
  ));
  return { ...rendered, context: () => context! };
}

describe("the configuration in the host's settings store", () => {
  let host: HeadlessHost;
  let requests: Recording;
  let settingsFile: string;
  const stored = async () => HostStore.get(await HostStore.open(storage.STORAGE_PATH), "config");
  const store = async (value: unknown) => HostStore.set(await HostStore.open(storage.STORAGE_PATH), "config", value as never);

  beforeAll(() => {
    host = startHeadlessHost();
    requests = recordRequests(host.transport);
    settingsFile = join(host.home, ".local/share/com.tobrel.vardeko", storage.STORAGE_PATH);
  });
  afterAll(() => host.dispose());

  it("loads the defaults while nothing is stored", async () => {
    expect(await loadConfiguration()).toEqual({ locale: "", daysToShow: 30, domainToShow: "", configOnDomain: {} });
    expect(requests.names()).toEqual(["store|load", "store|get"]);
  });

  it("writes the whole configuration to the settings file, and loads its domains back by name", async () => {
    const config: Configuration = { locale: "de", daysToShow: 3, domainToShow: "", configOnDomain: { "b.example": b, "a.example": a } };
    expect(await saveConfiguration(config)).toBeUndefined();
    expect(JSON.parse(readFileSync(settingsFile, "utf8"))).toEqual({ config });
    expect(requests.logLines().at(-1)).toEqual({ level: 3, message: "[saveConfiguration] finished." });
    const loaded = await loadConfiguration();
    expect(loaded).toEqual(config);
    expect(Object.keys(loaded.configOnDomain)).toEqual(["a.example", "b.example"]);
  });

  it("repairs a damaged stored value as it loads", async () => {
    await store({ locale: "", daysToShow: 30, domainToShow: "", configOnDomain: { "a.example": { ...a, fourth: 1 }, "b.example": { pathSource: "/in" }, "c.example": null } });
    expect((await loadConfiguration()).configOnDomain).toEqual({ "a.example": a });
    await store({ locale: "de", daysToShow: "30", domainToShow: "", configOnDomain: { "a.example": a } });
    expect(await loadConfiguration()).toEqual({ locale: "", daysToShow: 30, domainToShow: "", configOnDomain: {} });
  });

  it("shows its pages once loaded, and changes the configuration in memory only", async () => {
    await saveConfiguration({ locale: "", daysToShow: 30, domainToShow: "", configOnDomain: { "a.example": a, "b.example": b } });
    const { context, container, unmount } = renderWithContext((context) => (
      <p>{Object.keys(context.config.configOnDomain).join(" ")} {context.config.daysToShow}</p>
    ));
    expect(container.textContent).toBe("");
    await screen.findByText("a.example b.example 30");

    context().setConfig("daysToShow", 90);
    context().setConfig("configOnDomain", "a.example", b);
    context().setConfig("configOnDomain", "0a.example", a);
    await screen.findByText("a.example b.example 0a.example 90");
    expect(context().config.configOnDomain["a.example"]).toEqual(b);
    context().setConfig((config) => {
      delete config.configOnDomain["b.example"];
    });
    await screen.findByText("a.example 0a.example 90");
    expect(((await stored()) as Configuration).daysToShow).toBe(30);

    await context().saveConfig(context().config);
    expect(JSON.parse(readFileSync(settingsFile, "utf8")).config).toEqual({
      locale: "",
      daysToShow: 90,
      domainToShow: "",
      configOnDomain: { "a.example": b, "0a.example": a },
    });
    unmount();
  });

  it("writes at a leave only a configuration that differs from the one read or last written", async () => {
    // Read in part: the domain without server addresses is dropped as it loads.
    await store({ locale: "", daysToShow: 30, domainToShow: "", configOnDomain: { "a.example": a, "b.example": { pathSource: "/in" } } });
    const { context, unmount } = renderWithContext((context) => (
      <p>{Object.keys(context.config.configOnDomain).join(" ")} {context.config.daysToShow}</p>
    ));
    await screen.findByText("a.example 30");
    requests.clear();
    const writes = () => requests.names().filter((name) => name === "store|set").length;

    await context().saveChangedConfig();
    expect(writes()).toBe(0);
    context().setConfig("daysToShow", 60);
    await context().saveChangedConfig();
    expect(writes()).toBe(1);
    await context().saveChangedConfig();
    expect(writes()).toBe(1);
    // Back to what was read, which is no longer what was last written.
    context().setConfig("daysToShow", 30);
    await context().saveChangedConfig();
    expect(writes()).toBe(2);
    context().setConfig("configOnDomain", "b.example", b);
    await context().saveConfig(context().config);
    await context().saveChangedConfig();
    expect(writes()).toBe(3);
    expect(((await stored()) as Configuration).configOnDomain).toEqual({ "a.example": a, "b.example": b });
    unmount();
  });

  it("tries a leave's write again at the next leave when the store could not write its file", async () => {
    await saveConfiguration({ locale: "", daysToShow: 30, domainToShow: "", configOnDomain: { "a.example": a } });
    const { context, unmount } = renderWithContext((context) => <p>{context.config.daysToShow}</p>);
    await screen.findByText("30");
    context().setConfig("daysToShow", 60);
    // A folder where the file was: the store cannot put its file in place.
    rmSync(settingsFile);
    mkdirSync(settingsFile);
    await context().saveConfig(context().config);
    rmSync(settingsFile, { recursive: true });
    await context().saveChangedConfig();
    expect(JSON.parse(readFileSync(settingsFile, "utf8")).config.daysToShow).toBe(60);
    unmount();
  });

  it.each(["__proto__", "constructor", "prototype"])("adds, replaces, saves and deletes a domain named %s", async (name) => {
    await saveConfiguration({ locale: "", daysToShow: 30, domainToShow: "", configOnDomain: { "a.example": a } });
    const { context, unmount } = renderWithContext((context) => (
      <p>{Object.entries(context.config.configOnDomain).map(([domain, entry]) => `${domain}=${entry.pathSource}`).join(" ")}</p>
    ));
    await screen.findByText("a.example=/in/a");
    expect(context().config.configOnDomain[name]).toBeUndefined();

    context().setConfig("configOnDomain", name, b);
    await screen.findByText(`a.example=/in/a ${name}=/in/b`);
    context().setConfig("configOnDomain", name, a);
    context().setConfig("configOnDomain", "b.example", b);
    await screen.findByText(`a.example=/in/a ${name}=/in/a b.example=/in/b`);
    await context().saveConfig(context().config);
    expect(Object.keys(JSON.parse(readFileSync(settingsFile, "utf8")).config.configOnDomain)).toEqual([name, "a.example", "b.example"].sort());
    expect(Object.keys((await loadConfiguration()).configOnDomain)).toEqual([name, "a.example", "b.example"].sort());

    context().setConfig((config) => {
      delete config.configOnDomain[name];
    });
    await screen.findByText("a.example=/in/a b.example=/in/b");
    expect(Object.getPrototypeOf(context().config.configOnDomain)).toBeNull();
    unmount();
  });

  it("leaves the domains untouched when another field changes", async () => {
    await saveConfiguration({ locale: "", daysToShow: 30, domainToShow: "", configOnDomain: { "a.example": a } });
    let domainReads = 0;
    const { context, unmount } = renderWithContext((context) => {
      createEffect(() => {
        void context.config.configOnDomain;
        domainReads++;
      });
      return <p>{context.config.daysToShow}</p>;
    });
    await screen.findByText("30");
    const before = domainReads;
    context().setConfig("daysToShow", 60);
    context().setConfig((config) => {
      config.locale = "de";
    });
    await screen.findByText("60");
    expect(context().config.locale).toBe("de");
    expect(domainReads).toBe(before);
    unmount();
  });

  it("logs a failed write, logs the save finished, and tells its caller the configuration was not written", async () => {
    rmSync(settingsFile);
    mkdirSync(settingsFile);
    requests.clear();
    expect(await saveConfiguration({ locale: "", daysToShow: 7, domainToShow: "", configOnDomain: {} })).toBe(
      "the settings store did not write the configuration",
    );
    const lines = requests.logLines();
    expect(lines).toHaveLength(2);
    expect(lines[0].level).toBe(4);
    expect(lines[0].message).toMatch(/^\[storage\.saveValue\] error:\[.+\]$/);
    expect(lines[1]).toEqual({ level: 3, message: "[saveConfiguration] finished." });
    rmSync(settingsFile, { recursive: true });
  });

  it("has no value outside its provider", () => {
    let context: ConfigContextValue | undefined = {} as never;
    const Probe = () => {
      context = useContext(ConfigContext);
      return null;
    };
    render(() => <Probe />).unmount();
    expect(context).toBeUndefined();
  });
});
