// What the receivers did with the mails from the domain's own servers, per day.
import { getDisposition, type DispositionType } from "../../report/report-analytics";
import type { StackedAreaLayout } from "./chart-option";
import { StackedAreaChart, type ChartProps } from "./stacked-area-chart";

export const DMARC_DISPOSITION_LAYOUT: StackedAreaLayout<DispositionType> = {
  heading: "DMARC Disposition",
  classOf: getDisposition,
  counters: [
    ["none", "number of none"],
    ["quarantine", "number of quarantine"],
    ["reject", "number of reject"],
    ["other", "number of others"],
  ],
  series: [
    ["number of others", "#f080f0"],
    ["number of reject", "#f08080"],
    ["number of quarantine", "#f0f060"],
    ["number of none", "#80f080"],
  ],
};

export function DmarcDispositionChart(props: ChartProps) {
  return <StackedAreaChart layout={DMARC_DISPOSITION_LAYOUT} reports={props.reports} dateNow={props.dateNow} />;
}
