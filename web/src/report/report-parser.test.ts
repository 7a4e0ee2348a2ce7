import { describe, expect, it } from "vitest";

import { textCases } from "../../test/report-files";
import { fixtureText, KESTREL, KESTREL_BLANK_VALUES, KESTREL_RECORDS } from "../../test/report-fixtures";
import { summarizeReport } from "../../test/report-summary";
import { reportXml } from "../../test/report-xml";
import { analyzeReport, DOCUMENT_TYPE_REFUSED, parseReport, type AnalyzedReport } from "./report-parser";

function analyze(xml: string, fileName = "r.xml"): AnalyzedReport {
  const parsed = parseReport(xml);
  if (!parsed.value) throw new Error(`not well-formed: ${parsed.error}`);
  return analyzeReport(fileName, parsed.value);
}

function record(inner: string): string {
  return `<feedback><record>${inner}</record></feedback>`;
}

describe("parseReport", () => {
  it.each(textCases)("$name", ({ text, expected }) => {
    const summary = summarizeReport(text);
    if ("error" in expected && expected.error === true) expect(summary).toEqual({ error: expect.stringMatching(/\S/) });
    else expect(summary).toEqual(expected);
    // jsdom takes about a millisecond per record, the web view a small part of that.
  }, 60_000);

  it("rejects two root elements with the parser's message", () => {
    expect(parseReport("<a/><b/>").error).toMatch(/\S/);
  });

  it("does not mistake a report's own element named parsererror for a failure", () => {
    expect(parseReport("<feedback><parsererror>x</parsererror></feedback>").value).toBeDefined();
  });

  it("leaves an unterminated comment or instruction before the root to the parser", () => {
    expect(parseReport("<!-- <!DOCTYPE x> <feedback/>").error).not.toBe(DOCUMENT_TYPE_REFUSED);
    expect(parseReport("<?xml version='1.0' <!DOCTYPE x>").error).not.toBe(DOCUMENT_TYPE_REFUSED);
  });
});

describe("analyzeReport", () => {
  it("maps a receiver's report to one file row and a row per record", () => {
    const { reportFile, reportRecords } = analyze(fixtureText("kestrel.xml"), "kestrel.xml");
    expect(reportFile).toEqual({
      file_name: "kestrel.xml",
      version: null,
      meta_org_name: "Kestrel Mail Ltd.",
      meta_email: "dmarc-reports@kestrel.example",
      meta_report_id: "kestrel-2024-0611-07",
      meta_begin: "1718064000",
      meta_end: "1718150399 ",
      policy_domain: "harbour.example",
      policy_adkim: "r",
      policy_aspf: "r",
      policy_p: "none",
      policy_sp: null,
      policy_pct: "100",
      policy_fo: null,
      created: expect.any(String),
    });
    expect(reportRecords).toEqual([
      {
        id_record: 1,
        row_source_ip: "192.0.2.10",
        row_count: "5",
        eval_disposition: "none",
        eval_dkim: "pass",
        eval_spf: "pass",
        eval_reason: null,
        ids_header_from: "harbour.example",
        ids_envelope_to: null,
        ids_envelope_from: null,
        results_dkim_json: '[{"domain":"harbour.example","result":"fail"},{"domain":"lists.harbour.example","result":"pass"}]',
        results_spf_json: '[{"domain":"harbour.example","result":"pass"}]',
      },
      expect.objectContaining({ id_record: 2, row_source_ip: "198.51.100.20", eval_spf: "fail" }),
    ]);
  });

  it("stamps the analysis time as a 24-character UTC text", () => {
    const before = Date.now();
    const { created } = analyze("<feedback/>").reportFile;
    expect(created).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(Date.parse(created)).toBeGreaterThanOrEqual(before - 1);
    expect(Date.parse(created)).toBeLessThanOrEqual(Date.now());
  });

  it("tells empty elements from missing ones and keeps white space around values", () => {
    const { reportFile, reportRecords } = analyze(reportXml(KESTREL_BLANK_VALUES));
    expect(reportFile.meta_end).toBe("1718150399 ");
    expect(reportRecords[0]).toMatchObject({
      row_source_ip: "\n   192.0.2.10\n",
      row_count: "0",
      eval_disposition: "",
      eval_dkim: "",
      ids_header_from: "",
      ids_envelope_from: null,
      results_dkim_json: "[]",
      results_spf_json: '[{"domain":"","result":""}]',
    });
  });

  it.each([
    ["no auth_results", "<row/>", "[]", "[]"],
    ["a dkim result without domain", "<auth_results><dkim><result>pass</result></dkim></auth_results>", '[{"domain":null,"result":"pass"}]', "[]"],
    [
      "text that needs escaping in JSON",
      '<auth_results><spf><domain>ä"\\.org</domain><result>pass</result></spf></auth_results>',
      "[]",
      '[{"domain":"ä\\"\\\\.org","result":"pass"}]',
    ],
  ])("writes the auth results of a record with %s", (_, inner, dkim, spf) => {
    const [row] = analyze(record(inner)).reportRecords;
    expect([row.results_dkim_json, row.results_spf_json]).toEqual([dkim, spf]);
  });

  it.each([
    [
      "type and comment on indented lines",
      "<reason>\n      <type>forwarded</type>\n      <comment>\n        via list\n      </comment>\n    </reason>",
      "<type>forwarded</type><comment>via list</comment>",
    ],
    ["only white space", "<reason>\n   </reason>", ""],
    ["an emptied comment", "<reason><type>local_policy</type><comment>  </comment></reason>", "<type>local_policy</type><comment/>"],
    ["an ampersand", "<reason><comment>a &amp; b &lt;c&gt;</comment></reason>", "<comment>a &amp; b &lt;c&gt;</comment>"],
  ])("keeps the markup of a reason with %s", (_, reason, expected) => {
    const [row] = analyze(record(`<row><policy_evaluated>${reason}</policy_evaluated></row>`)).reportRecords;
    expect(row.eval_reason).toBe(expected);
  });

  it("reads entity references as the characters they stand for", () => {
    expect(analyze("<feedback><org_name>A &amp; B</org_name></feedback>").reportFile.meta_org_name).toBe("A & B");
  });

  it("reads a report in a default namespace completely", () => {
    const [first, second] = KESTREL_RECORDS;
    const records = [{ ...first, reason: "<type>other</type>" }, second];
    const plain = analyze(reportXml(KESTREL));
    const namespaced = analyze(reportXml({ ...KESTREL, namespace: "urn:ietf:params:xml:ns:dmarc-2.0", records }));
    expect({ ...namespaced.reportFile, created: "" }).toEqual({ ...plain.reportFile, created: "" });
    expect(namespaced.reportRecords[1]).toEqual(plain.reportRecords[1]);
    expect(namespaced.reportRecords[0].eval_reason).toBe('<type xmlns="urn:ietf:params:xml:ns:dmarc-2.0">other</type>');
  });

  it("does not find prefixed elements by their bare names", () => {
    const { reportFile, reportRecords } = analyze(
      '<d:feedback xmlns:d="urn:ietf:params:xml:ns:dmarc-2.0"><d:report_metadata><d:org_name>x</d:org_name></d:report_metadata>' +
        "<d:record><d:row><d:count>1</d:count></d:row></d:record></d:feedback>",
      "p.xml",
    );
    expect(reportFile).toEqual({ ...emptyFileRow("p.xml"), created: reportFile.created });
    expect(reportRecords).toEqual([]);
  });

  it("gives a document of another kind a file row with only its name and time", () => {
    const { reportFile, reportRecords } = analyze("<html><body><p>hello</p></body></html>", "page.xml");
    expect(reportFile).toEqual({ ...emptyFileRow("page.xml"), created: reportFile.created });
    expect(reportRecords).toEqual([]);
  });

  it("takes the first date_range for both ends of the period", () => {
    const { reportFile } = analyze(
      "<feedback><date_range><begin>10</begin></date_range><date_range><begin>30</begin><end>40</end></date_range></feedback>",
    );
    expect([reportFile.meta_begin, reportFile.meta_end]).toEqual(["10", null]);
  });

  it("numbers records at any depth in document order", () => {
    const { reportRecords } = analyze(
      "<feedback><record><row><count>1</count></row></record><group><record><row><count>2</count></row>" +
        "<record><row><count>3</count></row></record></record></group></feedback>",
    );
    expect(reportRecords.map((r) => [r.id_record, r.row_count])).toEqual([
      [1, "1"],
      [2, "2"],
      [3, "3"],
    ]);
  });
});

function emptyFileRow(fileName: string) {
  return {
    file_name: fileName,
    version: null,
    meta_org_name: null,
    meta_email: null,
    meta_report_id: null,
    meta_begin: null,
    meta_end: null,
    policy_domain: null,
    policy_adkim: null,
    policy_aspf: null,
    policy_p: null,
    policy_sp: null,
    policy_pct: null,
    policy_fo: null,
  };
}
