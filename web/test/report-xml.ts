// Small DMARC aggregate reports for tests and benchmarks.

export interface ReportSpec {
  org?: string;
  reportId?: string;
  begin?: number | string;
  end?: number | string;
  /** How many records, each from its own source address. */
  records?: number;
}

function element(name: string, value: string | number | undefined): string {
  return value === undefined ? "" : `<${name}>${value}</${name}>`;
}

function recordXml(n: number): string {
  return (
    `<record><row><source_ip>10.0.${Math.floor(n / 256)}.${n % 256}</source_ip><count>${n + 1}</count>` +
    "<policy_evaluated><disposition>none</disposition><dkim>pass</dkim><spf>fail</spf></policy_evaluated></row>" +
    "<identifiers><header_from>example.org</header_from></identifiers>" +
    "<auth_results><dkim><domain>example.org</domain><result>pass</result></dkim>" +
    "<spf><domain>mail.example.org</domain><result>fail</result></spf></auth_results></record>"
  );
}

export function reportXml({ org, reportId, begin = 1700000000, end = 1700086399, records = 1 }: ReportSpec): string {
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n<feedback><report_metadata>' +
    element("org_name", org) +
    element("report_id", reportId) +
    `<date_range>${element("begin", begin)}${element("end", end)}</date_range></report_metadata>` +
    "<policy_published><domain>example.org</domain><adkim>r</adkim><aspf>s</aspf><p>none</p></policy_published>" +
    Array.from({ length: records }, (_, n) => recordXml(n)).join("") +
    "</feedback>"
  );
}
