// The main values of a parsed report, small enough to compare, and to hand over from the web view.
import { analyzeReport, parseReport } from "../src/report/report-parser";

export type ReportSummary =
  | { error: string }
  | { org: string | null; reportId: string | null; domain: string | null; records: number; firstSourceIp: string | null };

export function summarizeReport(text: string): ReportSummary {
  const parsed = parseReport(text);
  if (parsed.value === undefined) return { error: parsed.error };
  const { reportFile, reportRecords } = analyzeReport("r.xml", parsed.value);
  return {
    org: reportFile.meta_org_name,
    reportId: reportFile.meta_report_id,
    domain: reportFile.policy_domain,
    records: reportRecords.length,
    firstSourceIp: reportRecords[0]?.row_source_ip ?? null,
  };
}
