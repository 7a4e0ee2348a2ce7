import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { createSignal, useContext } from "solid-js";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { placeProgram, startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { rowOfLocalDay } from "../../test/report-rows";
import { ConfigContext, ConfigProvider, type ConfigContextValue } from "../foundation/config-context";
import { saveConfiguration } from "../foundation/configuration";
import { I18nProvider } from "../foundation/i18n-context";
import type { ReportRow } from "../report/rows";
import { ReportTable } from "./report-table";
import type { TableStyle } from "./table-rows";

const today = new Date(2024, 4, 15, 16, 30);
const dayText = (days: number) => {
  const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() + days);
  return `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, "0")}-${String(day.getDate()).padStart(2, "0")}`;
};

const records: ReportRow[] = [
  rowOfLocalDay(today, -31, { meta_org_name: "too old" }),
  rowOfLocalDay(today, 1, {
    file_name: "tomorrow.xml",
    meta_org_name: "receiver.example",
    row_source_ip: "192.0.2.7",
    row_count: "4",
    eval_disposition: "quarantine",
    eval_reason: "forwarded",
    eval_dkim: "fail",
    eval_spf: "pass",
    ids_header_from: "example.org",
    results_dkim_json: '[{"domain":"example.org","result":"pass"}]',
    results_spf_json: "[]",
  }),
  rowOfLocalDay(today, -30, { file_name: "first.xml", meta_org_name: "first day", eval_disposition: "none" }),
];

describe("the report table", () => {
  let programFolder: string;
  let host: HeadlessHost;
  let configContext: ConfigContextValue;

  beforeAll(async () => {
    programFolder = mkdtempSync(join(tmpdir(), "vardeko-program-"));
    mkdirSync(join(programFolder, "lang"));
    writeFileSync(join(programFolder, "lang", "de.json"), JSON.stringify({ Table: { Date: "Datum", From: "Von" } }));
    host = startHeadlessHost(undefined, placeProgram(programFolder));
    const domain = { pathSource: "/in", pathProcessed: "/done", serverAddresses: "192.0.2.1" };
    await saveConfiguration({ locale: "de", daysToShow: 30, domainToShow: "", configOnDomain: { "example.org": domain } });
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });
  afterAll(async () => {
    await host.dispose();
    rmSync(programFolder, { recursive: true, force: true });
  });

  async function show(tableStyle: TableStyle, reports = () => records) {
    const Probe = () => {
      configContext = useContext(ConfigContext)!;
      return <ReportTable reports={reports()} dateNow={today} domainToShow="example.org" tableStyle={tableStyle} />;
    };
    const view = render(() => (
      <ConfigProvider>
        <I18nProvider>
          <Probe />
        </I18nProvider>
      </ConfigProvider>
    ));
    await screen.findByText("Datum");
    return view;
  }
  const lines = (container: HTMLElement) =>
    [...container.querySelectorAll("tr")].map((line) => [...line.children].map((cell) => cell.textContent));
  const input = (id: string) => document.getElementById(id) as HTMLInputElement;

  it.each<[TableStyle, string[][]]>([
    [
      "normal",
      [
        ["Datum", "Reported by", "# of mails", "Disposition", "DKIM result", "SPF result"],
        [dayText(-30), "first day", "", "none", " ()", " ()"],
        [dayText(1), "receiver.example", "4", "quarantine", "fail (pass)", "pass ()"],
      ],
    ],
    [
      "out-of-config",
      [
        ["Datum", "Reported by", "IP address of the sender", "# of mails", "Disposition", "DKIM result", "SPF result"],
        [dayText(-30), "first day", "", "", "none", " ()", " ()"],
        [dayText(1), "receiver.example", "192.0.2.7", "4", "quarantine", "fail (pass)", "pass ()"],
      ],
    ],
  ])("in style %s lists the default range, from N days back to tomorrow, earliest first", async (style, expected) => {
    const { container, unmount } = await show(style);
    expect(lines(container)).toEqual(expected);
    expect([input("date-from").value, input("date-to").value]).toEqual([dayText(-30), dayText(1)]);
    // Both offer the days read, and no other.
    for (const id of ["date-from", "date-to"]) expect([input(id).min, input(id).max]).toEqual([dayText(-30), dayText(1)]);
    expect(screen.getByText("Von").getAttribute("for")).toBe("date-from");
    unmount();
  });

  // Out of the heading's text, each heading holds the values that its column's width is taken from.
  const sizedValues = (container: HTMLElement) =>
    [...container.querySelectorAll("th")].map((heading) => {
      const list = heading.querySelector("[aria-hidden]")!.shadowRoot!.firstElementChild!;
      return [...list.children].map((value) => value.textContent);
    });

  it("holds in each heading every value that its column shows in the range, once, and no other", async () => {
    vi.spyOn(globalThis.console, "log").mockImplementation(() => {});
    const today0 = rowOfLocalDay(today, 0, { meta_org_name: "receiver.example", row_count: "9", eval_dkim: "fail" });
    const { container, unmount } = await show("normal", () => [...records, today0]);
    expect(sizedValues(container)).toEqual([
      [dayText(-30), dayText(0), dayText(1)],
      ["first day", "receiver.example"],
      ["", "9", "4"],
      ["none", "", "quarantine"],
      [" ()", "fail ()", "fail (pass)"],
      [" ()", "pass ()"],
    ]);
    fireEvent.change(input("date-from"), { target: { value: dayText(0) } });
    expect(sizedValues(container)).toEqual([
      [dayText(0), dayText(1)],
      ["receiver.example"],
      ["9", "4"],
      ["", "quarantine"],
      ["fail ()", "fail (pass)"],
      [" ()", "pass ()"],
    ]);
    unmount();
  });

  it("gives the disposition cell the reason as its title, and no title without one", async () => {
    const { unmount } = await show("normal");
    expect(screen.getByText("quarantine").getAttribute("title")).toBe("forwarded");
    expect(screen.getByText("none").hasAttribute("title")).toBe(false);
    unmount();
  });

  it("narrows to the days chosen, tells the console, and lists nothing while an input is cleared", async () => {
    const console = vi.spyOn(globalThis.console, "log").mockImplementation(() => {});
    const { container, unmount } = await show("normal");
    fireEvent.change(input("date-to"), { target: { value: dayText(0) } });
    expect(console).toHaveBeenLastCalledWith(`end date : ${new Date(today.getFullYear(), today.getMonth(), today.getDate())}`);
    expect(lines(container).map((line) => line[1])).toEqual(["Reported by", "first day"]);

    fireEvent.change(input("date-from"), { target: { value: "" } });
    expect(console).toHaveBeenLastCalledWith("start date : Invalid Date");
    expect(lines(container)).toHaveLength(1);
    expect(input("date-from").value).toBe("");

    fireEvent.change(input("date-from"), { target: { value: dayText(1) } });
    fireEvent.change(input("date-to"), { target: { value: dayText(1) } });
    expect(lines(container).map((line) => line[1])).toEqual(["Reported by", "receiver.example"]);
    unmount();
  });

  it("follows new records and a changed processed folder, and saves the lines it lists", async () => {
    const [reports, setReports] = createSignal(records.slice(0, 2));
    const { container, unmount } = await show("normal", reports);
    expect(lines(container)).toHaveLength(2);
    setReports(records);
    expect(lines(container)).toHaveLength(3);

    configContext.setConfig((config) => {
      config.configOnDomain["example.org"].pathProcessed = "/archive";
    });
    host.control({ script: { pickSavePath: join(host.home, "table") } });
    fireEvent.click(screen.getByText("CSV"));
    const saved = join(host.home, "table.csv");
    await waitFor(() => expect(readFileSync(saved, "utf8")).toContain("/archive/tomorrow.xml"));
    const csv = readFileSync(saved, "utf8").split("\n");
    expect(csv).toHaveLength(3);
    expect(csv[0]).toMatch(/^\uFEFFDate \(representative\),/);
    expect(csv.map((line) => line.split(",")[3])).toEqual(["File name", '"/archive/first.xml"', '"/archive/tomorrow.xml"']);
    unmount();
  });
});
