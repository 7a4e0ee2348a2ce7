// An ECharts chart that fills its parent: created at the box's size, redrawn in place whenever its
// option changes, resized with the box, disposed with the component.
import { LineChart, type LineSeriesOption } from "echarts/charts";
import {
  DatasetComponent,
  GridComponent,
  ToolboxComponent,
  TooltipComponent,
  type DatasetComponentOption,
  type GridComponentOption,
  type ToolboxComponentOption,
  type TooltipComponentOption,
} from "echarts/components";
import { init, use, type ComposeOption } from "echarts/core";
import { CanvasRenderer } from "echarts/renderers";
import { createEffect, onCleanup, onMount } from "solid-js";

// Only what the page's charts use is registered, so that the rest of ECharts stays out of the script.
use([LineChart, DatasetComponent, GridComponent, TooltipComponent, ToolboxComponent, CanvasRenderer]);

/** The options that the registered chart type and components understand. */
export type EChartOption = ComposeOption<
  LineSeriesOption | DatasetComponentOption | GridComponentOption | TooltipComponentOption | ToolboxComponentOption
>;

export function EChartBox(props: { option: EChartOption }) {
  let box!: HTMLDivElement;
  onMount(() => {
    const sizeOfBox = () => ({ width: box.clientWidth, height: box.clientHeight });
    const chart = init(box, null, sizeOfBox());
    // Merged into what the chart holds, so that it is redrawn in place rather than built anew.
    createEffect(() => chart.setOption(props.option));
    const observer = new ResizeObserver(() => chart.resize(sizeOfBox()));
    observer.observe(box);
    onCleanup(() => {
      observer.disconnect();
      chart.dispose();
    });
  });
  return <div ref={box} style={{ width: "100%", height: "100%" }} />;
}
