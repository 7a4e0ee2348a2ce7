// One summary chart: its heading over a box four times as wide as high with the chart in it.
import { createMemo, useContext } from "solid-js";

import { ConfigContext } from "../../foundation/config-context";
import { EChartBox } from "../../foundation/echart-box";
import { I18nContext } from "../../foundation/i18n-context";
import type { ReportRow } from "../../report/rows";
import { axisRange, stackedAreaOption, type StackedAreaLayout } from "./chart-option";
import { countMailsByDay } from "./daily-counts";

export interface ChartProps {
  /** The rows to draw, all of them: those outside the days shown fall outside the axis. */
  reports: readonly ReportRow[];
  /** The page's "today"; the axis ends with it. */
  dateNow: Date;
}

export function StackedAreaChart(props: ChartProps & { layout: StackedAreaLayout }) {
  const configContext = useContext(ConfigContext);
  const i18n = useContext(I18nContext);
  // Counted again only when the rows change, not when the days or the language do.
  const source = createMemo(() =>
    countMailsByDay(props.reports, props.layout.counters.map(([name]) => name), props.layout.classOf),
  );
  const option = createMemo(() =>
    stackedAreaOption(
      props.layout,
      source(),
      axisRange(props.dateNow, configContext?.config.daysToShow),
      configContext?.config.locale,
      (text) => i18n.t(text, "Report"),
    ),
  );
  return (
    <>
      <h2 class="text-lg border-b-2">{i18n.t(props.layout.heading, "Report")}</h2>
      <div class="aspect-[4/1] flex flex-col justify-center items-center">
        <EChartBox option={option()} />
      </div>
    </>
  );
}
