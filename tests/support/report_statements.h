/*
 * Holds the import's three SQL texts as compile-time constants, so tests send the very statements
 * the page does. The query looks up an existing report by its report id, and the two inserts add a
 * report_file row and its report_record rows. All bind their values through numbered $ parameters:
 * one for the query, fifteen for the file row and thirteen for each record row.
 */
#pragma once
// The page's statements of the import, as it sends them: the duplicate query and the two inserts.

namespace vardeko::testing {

inline constexpr const char* kReportIdQuery =
        "SELECT file_name, version, meta_org_name, meta_email, meta_report_id, meta_begin, meta_end, policy_domain,"
        " policy_adkim, policy_aspf, policy_p, policy_sp, policy_pct, policy_fo, created FROM report_file"
        " WHERE meta_report_id = $1";

inline constexpr const char* kReportFileInsert =
        "INSERT INTO report_file (file_name, version, meta_org_name, meta_email, meta_report_id, meta_begin, meta_end,"
        " policy_domain, policy_adkim, policy_aspf, policy_p, policy_sp, policy_pct, policy_fo, created)"
        " VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15)";

inline constexpr const char* kReportRecordInsert =
        "INSERT INTO report_record (id_file, id_record, row_source_ip, row_count, eval_disposition, eval_dkim,"
        " eval_spf, eval_reason, ids_header_from, ids_envelope_to, ids_envelope_from, results_dkim_json,"
        " results_spf_json) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13)";

}  // namespace vardeko::testing
