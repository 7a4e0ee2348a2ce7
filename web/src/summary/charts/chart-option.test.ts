import { describe, expect, it } from "vitest";

import { describeInTimeZones } from "../../../test/time-zones";
import { axisRange, ChartOption, stackedAreaOption, type StackedAreaLayout } from "./chart-option";
import { DMARC_DISPOSITION_LAYOUT } from "./dmarc-disposition-chart";
import { DMARC_RESULT_LAYOUT } from "./dmarc-result-chart";

type TickFormatter = (value: number) => string;

function tickLabel(locale: string | undefined, date: Date): string {
  const { xAxis } = ChartOption.makeOption(new Date(2024, 0, 1), new Date(2025, 0, 1), locale);
  return ((xAxis as { axisLabel: { formatter: TickFormatter } }).axisLabel.formatter)(date.getTime());
}

const defaultMonth = (date: Date) => new Intl.DateTimeFormat(undefined, { month: "short" }).format(date);

describe("ChartOption.makeOption", () => {
  it("gives the time axis between min and max, and the fixed grid, tooltip and toolbox", () => {
    const min = new Date(2024, 4, 1);
    const max = new Date(2024, 4, 31);
    const { xAxis, ...rest } = ChartOption.makeOption(min, max, "en");
    expect(xAxis).toMatchObject({ type: "time", min: min.getTime(), max: max.getTime() });
    expect(rest).toEqual({
      yAxis: {},
      grid: { left: "10%", top: "4%", right: "1%", bottom: "12%" },
      // A chart too low for its 12% to hold a label of two lines keeps that room instead.
      media: [{ query: { maxHeight: 40 / 0.12 }, option: { grid: { bottom: 40 } } }],
      tooltip: { trigger: "axis", axisPointer: { type: "cross", label: { backgroundColor: "#6a7985" } }, order: "seriesDesc" },
      toolbox: { feature: { saveAsImage: {} } },
    });
  });

  it("gives a new object each time", () => {
    const min = new Date(2024, 4, 1);
    expect(ChartOption.makeOption(min, min)).not.toBe(ChartOption.makeOption(min, min));
  });
});

describeInTimeZones("tick labels", () => {
  it.each<[string, string | undefined, LocalDate, string]>([
    ["1 January at midnight: the year above the month", "en", [2025, 1, 1], "{year|2025}\n{month|Jan}"],
    ["another day of January: the month alone", "en", [2025, 1, 15], "{month|Jan}"],
    ["1 March", "en", [2025, 3, 1], "{month|Mar}"],
    ["the locale's month names", "de", [2025, 3, 1], "{month|Mär}"],
    ["the locale's month names on 1 January too", "fr", [2026, 1, 1], "{year|2026}\n{month|janv.}"],
  ])("%s", (_, locale, [year, month, day], expected) => {
    expect(tickLabel(locale, new Date(year, month - 1, day))).toBe(expected);
  });

  it("shows no year for 1 January at any time but midnight", () => {
    expect(tickLabel("en", new Date(2025, 0, 1, 0, 0, 0, 1))).toBe("{month|Jan}");
  });

  it.each([[""], [undefined], ["not a locale!"]])("names months in the web view's locale for %j", (locale) => {
    const date = new Date(2025, 4, 2);
    expect(tickLabel(locale, date)).toBe(`{month|${defaultMonth(date)}}`);
  });
});

type LocalDate = [year: number, month: number, day: number];

describeInTimeZones("axis range", () => {
  const local = (date: Date) => [date.getFullYear(), date.getMonth() + 1, date.getDate(), date.getHours(), date.getMinutes()];

  it.each<[number | undefined, LocalDate]>([
    [7, [2024, 3, 13]],
    [30, [2024, 2, 19]],
    [45, [2024, 2, 4]],
    [undefined, [2024, 2, 19]],
    [3, [2024, 3, 13]],
  ])("for %j days starts at that day's midnight and ends with today", (days, [year, month, day]) => {
    // 20 March lies after the spring change of clocks in North America, 30 or 45 days earlier before it.
    const now = new Date(2024, 2, 20, 15, 30);
    const { min, max } = axisRange(now, days);
    expect(local(min)).toEqual([year, month, day, 0, 0]);
    expect(local(max)).toEqual([2024, 3, 21, 0, 0]);
    expect(now.getTime()).toBe(new Date(2024, 2, 20, 15, 30).getTime());
  });
});

describe("stacked areas", () => {
  const OTHERS = ["number of others", "#f080f0"];
  it.each<[string, StackedAreaLayout, string[], string[][]]>([
    [
      "DMARC result",
      DMARC_RESULT_LAYOUT,
      ["timestamp", "number of pass", "number of fail", "number of others"],
      [OTHERS, ["number of fail", "#f08080"], ["number of pass", "#80f080"]],
    ],
    [
      "DMARC disposition",
      DMARC_DISPOSITION_LAYOUT,
      ["timestamp", "number of none", "number of quarantine", "number of reject", "number of others"],
      [OTHERS, ["number of reject", "#f08080"], ["number of quarantine", "#f0f060"], ["number of none", "#80f080"]],
    ],
  ])("of the %s chart: dimensions, and series from the bottom up with their colours", (_, layout, dimensions, series) => {
    const source: [number, ...number[]][] = [[Date.UTC(2024, 4, 1), ...dimensions.slice(1).map((_, n) => n)]];
    const range = { min: new Date(2024, 4, 1), max: new Date(2024, 4, 8) };
    const option = stackedAreaOption(layout, source, range, "en", (text) => `<${text}>`);
    const { xAxis, ...fixed } = ChartOption.makeOption(range.min, range.max, "en");
    expect(option).toMatchObject({ ...fixed, xAxis: { ...xAxis, axisLabel: { formatter: expect.any(Function) } } });
    expect(option.dataset).toEqual({ source, dimensions });
    expect(option.series).toEqual(
      series.map(([dimension, colour]) => ({
        name: `<${dimension}>`,
        type: "line",
        stack: "Total",
        color: colour,
        lineStyle: { color: colour },
        areaStyle: { color: colour, opacity: 0.8 },
        showSymbol: false,
        emphasis: { focus: "series" },
        encode: { x: "timestamp", y: dimension },
      })),
    );
  });

  it("name their series, which the tooltip shows, with a language file's direction controls marked", () => {
    const range = { min: new Date(2024, 4, 1), max: new Date(2024, 4, 8) };
    const option = stackedAreaOption(DMARC_RESULT_LAYOUT, [], range, "en", (text) => `\u202e${text}`);
    expect((option.series as { name: string }[]).map((series) => series.name)).toEqual([
      "<U+202E>number of others",
      "<U+202E>number of fail",
      "<U+202E>number of pass",
    ]);
  });
});
