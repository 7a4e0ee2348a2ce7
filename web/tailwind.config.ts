import type { Config } from "tailwindcss";
import plugin from "tailwindcss/plugin";

// Styles the cells of a table from the table (or a row group) itself, so a
// table's look is set in one place instead of on every th/td. Header cells come
// first so a td rule written later wins where both would match.
export const tableCellSelectors = [
  "& > * > * > th",
  "& > * > th",
  "& > * > * > td",
  "& > * > td",
];

export default {
  content: {
    relative: true,
    files: ["./index.html", "./src/**/*.{ts,tsx}", "!./src/**/*.test.{ts,tsx}"],
  },
  theme: {
    extend: {},
  },
  plugins: [
    plugin(({ addVariant }) => {
      addVariant("table-cell", tableCellSelectors);
    }),
  ],
} satisfies Config;
