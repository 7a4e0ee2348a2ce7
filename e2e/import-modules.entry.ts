// The page's report import modules as one script for the running program's page: the shipped
// page keeps its modules to itself, so the tests bring their own copy of the same sources.
import { FileUtil } from "../web/src/foundation/file-util";
import { ReportDatabase } from "../web/src/report/report-database";
import { ReportProcessor } from "../web/src/report/report-processor";
import { summarizeReport } from "../web/test/report-summary";

import { HostFs } from "../web/src/host";
Object.assign(window, { __vardekoImport: { FileUtil: { ...FileUtil, __readBytes: HostFs.readBytes }, ReportDatabase, ReportProcessor, summarizeReport } });
