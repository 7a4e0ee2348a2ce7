// The page's report import modules as one script for the running program's page: the shipped
// page keeps its modules to itself, so the tests bring their own copy of the same sources.
import { FileUtil } from "../web/src/foundation/file-util";
import { HostFs } from "../web/src/host";
import { ReportDatabase } from "../web/src/report/report-database";
import { ReportProcessor } from "../web/src/report/report-processor";
import { summarizeReport } from "../web/test/report-summary";

Object.assign(window, { __vardekoImport: { FileUtil, HostFs, ReportDatabase, ReportProcessor, summarizeReport } });
