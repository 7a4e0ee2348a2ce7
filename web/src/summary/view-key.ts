// What a menu item hands to the summary page: one of its views, or the way to the configuration page.

export type ViewKey = "index" | "table" | "table-out" | "config";

/** The keys the summary page shows as its own views. */
export type SummaryView = Exclude<ViewKey, "config">;

const SUMMARY_VIEWS: readonly string[] = ["index", "table", "table-out"] satisfies SummaryView[];

export function isSummaryView(key: string): key is SummaryView {
  return SUMMARY_VIEWS.includes(key);
}
