import { describe, expect, it } from "vitest";

import type { Configuration } from "../foundation/configuration";
import type { ReportRow } from "../report/rows";
import { rowsOfDomain, serverAddressesOf, splitByServerAddress } from "./summary-rows";

// Only the two columns that the split reads; the rest stays out of the cases.
const row = (id_record: number, policy_domain: string | null, row_source_ip: string | null) =>
  ({ id_file: 1, id_record, policy_domain, row_source_ip }) as ReportRow;

const ids = (rows: ReportRow[]) => rows.map((r) => r.id_record);

const configWith = (serverAddresses: string): Configuration => ({
  locale: "",
  daysToShow: 30,
  domainToShow: "",
  configOnDomain: { "example.org": { pathSource: "/in", pathProcessed: "/done", serverAddresses } },
});

describe("the rows of the selected domain", () => {
  const rows = [
    row(1, "example.org", "192.0.2.1"),
    row(2, "Example.org", "192.0.2.1"),
    row(3, "other.example", "192.0.2.1"),
    row(4, "example.org", "198.51.100.9"),
    row(5, null, "192.0.2.1"),
    row(6, "example.org ", "192.0.2.1"),
  ];

  it.each([
    ["the exact name", "example.org", [1, 4]],
    ["another domain, still held", "other.example", [3]],
    ["a name in another letter case", "Example.org", [2]],
    ["no selection", "", []],
  ])("are those with %s", (_case, domain, expected) => {
    expect(ids(rowsOfDomain(rows, domain))).toEqual(expected);
  });
});

describe("the split by the domain's server addresses", () => {
  const rows = [
    row(1, "example.org", "192.0.2.1"),
    row(2, "example.org", null),
    row(3, "example.org", "192.0.2.10"),
    row(4, "example.org", " 192.0.2.1"),
    row(5, "example.org", "2001:db8::1"),
    row(6, "example.org", ""),
  ];

  it.each([
    ["one address", "192.0.2.1", [1], [2, 3, 4, 5, 6]],
    ["addresses one per line", "192.0.2.1\n2001:db8::1", [1, 5], [2, 3, 4, 6]],
    ["a trailing line break: rows without an address are the domain's own", "192.0.2.1\n", [1, 2, 6], [3, 4, 5]],
    ["an empty line between addresses", "192.0.2.1\n\n2001:db8::1", [1, 2, 5, 6], [3, 4]],
    ["blanks kept around an address", " 192.0.2.1", [4], [1, 2, 3, 5, 6]],
    ["a carriage return kept at the line's end", "192.0.2.1\r\n2001:db8::1", [5], [1, 2, 3, 4, 6]],
    ["no address at all", "", [2, 6], [1, 3, 4, 5]],
  ])("with %s", (_case, serverAddresses, inConfig, outOfConfig) => {
    const split = splitByServerAddress(rows, serverAddressesOf(configWith(serverAddresses), "example.org"));
    expect([ids(split.inConfig), ids(split.outOfConfig)]).toEqual([inConfig, outOfConfig]);
  });

  it.each([
    ["no configuration", undefined, "example.org"],
    ["no entry for the selected domain", configWith("192.0.2.1"), "other.example"],
    ["a domain named like a member of every object", configWith("192.0.2.1"), "constructor"],
  ])("puts every row out of the configuration with %s", (_case, config, domain) => {
    const split = splitByServerAddress(rows, serverAddressesOf(config, domain));
    expect([ids(split.inConfig), ids(split.outOfConfig)]).toEqual([[], [1, 2, 3, 4, 5, 6]]);
  });
});
