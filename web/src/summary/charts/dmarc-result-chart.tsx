// How many mails from the domain's own servers passed DMARC, failed it, or neither, per day.
import { getResultType, type ResultType } from "../../report/report-analytics";
import type { StackedAreaLayout } from "./chart-option";
import { StackedAreaChart, type ChartProps } from "./stacked-area-chart";

export const DMARC_RESULT_LAYOUT: StackedAreaLayout<ResultType> = {
  heading: "DMARC Result",
  classOf: getResultType,
  counters: [
    ["pass", "number of pass"],
    ["fail", "number of fail"],
    ["other", "number of others"],
  ],
  series: [
    ["number of others", "#f080f0"],
    ["number of fail", "#f08080"],
    ["number of pass", "#80f080"],
  ],
};

export function DmarcResultChart(props: ChartProps) {
  return <StackedAreaChart layout={DMARC_RESULT_LAYOUT} reports={props.reports} dateNow={props.dateNow} />;
}
