// The options of the summary charts: the base that all three share (a time axis over the days shown,
// grid, tooltip, save-as-image) and the stacked areas each adds to it.
import type { LineSeriesOption } from "echarts/charts";

import { daysShown } from "../../foundation/configuration";
import type { EChartOption } from "../../foundation/echart-box";
import { Util } from "../../foundation/util";
import { getDayBeginning } from "../../report/report-analytics";
import type { ReportRow } from "../../report/rows";
import { markBidiControls } from "../bidi-marks";
import type { DailyCountRow } from "./daily-counts";

/** The time axis's tick label: the month's short name, with the year above it on 1 January, 00:00. */
function formatTick(value: number, monthOf: (date: Date) => string): string {
  const date = new Date(value);
  const month = `{month|${monthOf(date)}}`;
  const startOfYear = Util.makeFirstTimestamp(date, "year").getTime();
  return date.getTime() === startOfYear ? `{year|${date.getFullYear()}}\n${month}` : month;
}

// Below the grid, room for a tick label of two lines: the year above the month on 1 January. The
// grid's 12% of a chart's height leaves less than that in a low chart (at the window's first size a
// chart is some 190 pixels high), and the month under the year was cut off at the canvas's edge.
// The lines are given the height of the label's font and a little more: at their own height the
// year's digits touched the month's letters.
const LABEL_LINE_HEIGHT = 15;
const TWO_LINE_LABEL_ROOM = 40;
const GRID_BOTTOM_SHARE = 0.12;

/** Month names follow the locale; an empty or refused one gives the web view's own. */
function makeOption(min: Date, max: Date, locale?: string): EChartOption {
  const monthOf = Util.makeDateTimeFormat(locale, { month: "short" });
  return {
    xAxis: {
      type: "time",
      min: min.getTime(),
      max: max.getTime(),
      axisLabel: { lineHeight: LABEL_LINE_HEIGHT, formatter: (value: number) => formatTick(value, monthOf) },
    },
    yAxis: {},
    grid: { left: "10%", top: "4%", right: "1%", bottom: `${GRID_BOTTOM_SHARE * 100}%` },
    media: [
      {
        query: { maxHeight: TWO_LINE_LABEL_ROOM / GRID_BOTTOM_SHARE },
        option: { grid: { bottom: TWO_LINE_LABEL_ROOM } },
      },
    ],
    tooltip: {
      trigger: "axis",
      axisPointer: { type: "cross", label: { backgroundColor: "#6a7985" } },
      order: "seriesDesc",
    },
    toolbox: { feature: { saveAsImage: {} } },
  };
}

export const ChartOption = { makeOption };

/** From local midnight N days before "today" to the end of "today"; N is at least 7, and 30 when unset. */
export function axisRange(dateNow: Date, daysToShow: number | undefined): { min: Date; max: Date } {
  const days = daysShown(daysToShow);
  return { min: getDayBeginning(dateNow, -days), max: getDayBeginning(dateNow, 1) };
}

/** What one chart counts and how it draws it; its texts are English, looked up in section "Report". */
export interface StackedAreaLayout<C extends string = string> {
  heading: string;
  classOf: (row: ReportRow) => C;
  /** Each class with the dimension its counts go to, in the data rows' order. */
  counters: readonly (readonly [C, string])[];
  /** Bottom of the stack first: the dimension drawn, whose text also names the series, and its colour. */
  series: readonly (readonly [string, string])[];
}

const TIMESTAMP = "timestamp";

function stackedSeries(dimension: string, colour: string, name: string): LineSeriesOption {
  return {
    name,
    type: "line",
    stack: "Total",
    color: colour,
    lineStyle: { color: colour },
    areaStyle: { color: colour, opacity: 0.8 },
    showSymbol: false,
    emphasis: { focus: "series" },
    encode: { x: TIMESTAMP, y: dimension },
  };
}

/** The base option with the chart's counts as its data set and one stacked series per dimension. */
export function stackedAreaOption(
  layout: StackedAreaLayout,
  source: DailyCountRow[],
  range: { min: Date; max: Date },
  locale: string | undefined,
  translate: (text: string) => string,
): EChartOption {
  return {
    ...makeOption(range.min, range.max, locale),
    dataset: { source, dimensions: [TIMESTAMP, ...layout.counters.map(([, dimension]) => dimension)] },
    // A series' name shows in the tooltip, and a language file's text is shown under the rules of a report's.
    series: layout.series.map(([dimension, colour]) =>
      stackedSeries(dimension, colour, markBidiControls(translate(dimension))),
    ),
  };
}
