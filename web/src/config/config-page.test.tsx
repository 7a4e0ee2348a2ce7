import { fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests, type Recording } from "../../test/recording-transport";
import { ConfigProvider } from "../foundation/config-context";
import { saveConfiguration } from "../foundation/configuration";
import { I18nProvider } from "../foundation/i18n-context";
import { ConfigPage } from "./config-page";

const renderPage = () =>
  render(() => (
    <ConfigProvider>
      <I18nProvider>
        <ConfigPage />
      </I18nProvider>
    </ConfigProvider>
  ));

const a = { pathSource: "/srv/dmarc/a/in", pathProcessed: "/srv/dmarc/a/done", serverAddresses: "192.0.2.1" };
const b = { pathSource: "/srv/dmarc/b/in", pathProcessed: "/srv/dmarc/b/done", serverAddresses: "198.51.100.7" };

let host: HeadlessHost;
let requests: Recording;

beforeAll(() => {
  host = startHeadlessHost();
  requests = recordRequests(host.transport);
});
afterAll(async () => {
  requests.restore();
  await host.dispose();
});

// What the page asks of the host while it is used, before the back link: dialogs, folder checks and
// log lines; nothing stored.
describe("the configuration page's requests", () => {
  beforeAll(async () => {
    await saveConfiguration({ locale: "", daysToShow: 30, domainToShow: "", configOnDomain: { "a.example": a, "b.example": b } });
  });

  it("shows the folder message without title or kind, and changes the settings in memory only", async () => {
    const { container, unmount } = renderPage();
    await waitFor(() => expect(container.querySelector("#source_directory")?.textContent).toContain(a.pathSource));
    requests.clear();

    host.control({ script: { pickFolder: b.pathProcessed } });
    fireEvent.click(container.querySelector("#source_directory button")!);
    await waitFor(() => expect(requests.names()).toContain("dialog|message"));
    expect(requests.sent.filter((request) => request.name.startsWith("dialog|")).map((request) => request.args)).toEqual([
      { options: { directory: true, recursive: true, canCreateDirectories: true } },
      { message: "This folder is already used.", title: null, kind: null },
    ]);
    expect(container.querySelector("#source_directory")!.textContent).toContain(a.pathSource);

    const addresses = container.querySelector("#ip_address_input") as HTMLTextAreaElement;
    addresses.value = "192.0.2.1\n192.0.2.2";
    fireEvent.input(addresses);
    fireEvent.click(screen.getByText("Save"));
    await waitFor(() => expect(requests.logLines()).toContainEqual({ level: 3, message: "[saveConfig] domain [a.example] saved in memory" }));
    fireEvent.click(screen.getByText("Delete"));
    await waitFor(() => expect(requests.logLines()).toContainEqual({ level: 3, message: "[deleteConfig] domain [a.example] deleted" }));
    await waitFor(() => expect(container.querySelector("#ip_address_input") as HTMLTextAreaElement).toHaveProperty("value", b.serverAddresses));

    expect(requests.names().filter((name) => name.startsWith("store|"))).toEqual([]);
    unmount();
    await waitFor(() => expect(requests.logLines()).toContainEqual({ level: 3, message: "[ConfigPage] onCleanup" }));
  });
});

// A folder the host refuses (never picked, or its grant lost with the scope file) is marked with what
// mends it: picking it again with its own button.
describe("the configuration page's folders the program may not use", () => {
  it("marks each folder never picked until it is picked again", async () => {
    const picked = join(host.home, "picked");
    const folders = { pathSource: join(picked, "in"), pathProcessed: join(host.home, "unpicked", "done"), serverAddresses: "192.0.2.1" };
    for (const folder of [folders.pathSource, folders.pathProcessed]) mkdirSync(folder, { recursive: true });
    await host.grantFolders(picked);
    const unpicked = { pathSource: join(host.home, "never"), pathProcessed: join(picked, "done"), serverAddresses: "192.0.2.2" };
    await saveConfiguration({ locale: "", daysToShow: 30, domainToShow: "", configOnDomain: { "a.example": folders, "b.example": unpicked } });
    const { container, unmount } = renderPage();
    const marked = () => [...container.querySelectorAll("[id$='_refused']")].map((mark) => [mark.id, mark.textContent]);
    const mark = (row: string) => [`${row}_refused`, "The program may not use this folder: pick it again with its Select button."];

    await waitFor(() => expect(marked()).toEqual([mark("destination_directory")]));
    host.control({ script: { pickFolder: folders.pathProcessed } });
    fireEvent.click(container.querySelector("#destination_directory button")!);
    await waitFor(() => expect(marked()).toEqual([]));

    fireEvent.change(container.querySelector("#domain-select-and-add-button select")!, { target: { value: "b.example" } });
    await waitFor(() => expect(marked()).toEqual([mark("source_directory")]));
    unmount();
  });
});
