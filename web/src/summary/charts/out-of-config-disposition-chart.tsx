// What the receivers did with the mails in the domain's name sent from servers that are not its own.
import type { DispositionType } from "../../report/report-analytics";
import type { StackedAreaLayout } from "./chart-option";
import { DMARC_DISPOSITION_LAYOUT } from "./dmarc-disposition-chart";
import { StackedAreaChart, type ChartProps } from "./stacked-area-chart";

const OUT_OF_CONFIG_DISPOSITION_LAYOUT: StackedAreaLayout<DispositionType> = {
  ...DMARC_DISPOSITION_LAYOUT,
  heading: "DMARC Disposition of mails from servers out of your configuration",
};

export function OutOfConfigDispositionChart(props: ChartProps) {
  return (
    <StackedAreaChart layout={OUT_OF_CONFIG_DISPOSITION_LAYOUT} reports={props.reports} dateNow={props.dateNow} />
  );
}
