import { describe, expect, it } from "vitest";

import { lineMaker, tableColumns } from "./table-columns";
import type { ReportTableRow } from "./table-rows";

const row = (values: Partial<ReportTableRow>): ReportTableRow => ({
  representingTime: 0,
  beginTime: new Date(0),
  endTime: new Date(0),
  filePath: "",
  orgName: "receiver.example",
  nMail: "1",
  ipAddr: "192.0.2.7",
  disposition: "none",
  reason: null,
  DKIMevaluated: "pass",
  SPFevaluated: "fail",
  ...values,
});

describe("a line of the table of other senders", () => {
  const line = lineMaker(tableColumns(true), () => "2024-05-15");
  const addressCell = (ipAddr: string | null) => line(row({ ipAddr })).children[2];

  it.each([
    ["2001:db8:85a3::8a2e:370:7334", ["2001:", "db8:", "85a3::", "8a2e:", "370:", "7334"]],
    ["198.51.100.7", ["198.", "51.", "100.", "7"]],
    ["::ffff:198.51.100.7", ["::", "ffff:", "198.", "51.", "100.", "7"]],
    ["::1", ["::", "1"]],
    ["\u202e1.2.0.291", ["<U+202E>1.", "2.", "0.", "291"]],
    ["", [""]],
    [null, [""]],
  ])("breaks the address %j only after its separators", (address, pieces) => {
    const cell = addressCell(address);
    const breaks = [...cell.childNodes].map((node) => (node.nodeName === "WBR" ? "|" : node.textContent)).join("");
    expect(breaks).toBe(pieces.join("|"));
    expect(cell.textContent).toBe(pieces.join(""));
  });

  it("writes each column's value in its cell, the reason as the disposition's title, and classes only where a value breaks", () => {
    const shown = line(row({ disposition: "quarantine", reason: "forwarded", DKIMAuth: "pass" }));
    expect([...shown.children].map((cell) => cell.textContent)).toEqual([
      "2024-05-15", "receiver.example", "192.0.2.7", "1", "quarantine", "pass (pass)", "fail ()",
    ]);
    expect([...shown.children].map((cell) => cell.getAttribute("title"))).toEqual([null, null, null, null, "forwarded", null, null]);
    const breaking = [...shown.children].map((cell) => cell.className !== "");
    expect(breaking).toEqual([false, true, true, false, false, true, true]);
    // A line is made afresh each time: the model it is copied from keeps no value.
    expect(line(row({})).children[4].hasAttribute("title")).toBe(false);
  });
});
