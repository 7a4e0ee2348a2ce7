// Turns the built page folder into a C++ table of Brotli streams, keyed by "/" + path,
// with the SHA-256 digest of the page script in its content-security-policy form.
import { createHash } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const [distDir, outFile] = process.argv.slice(2);
if (!distDir || !outFile) {
  console.error("usage: embed-page.mjs <dist folder> <output .cpp>");
  process.exit(2);
}

function listFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? listFiles(path) : [path];
  });
}

const compress = (bytes) =>
  brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_LGWIN]: 22,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });

const files = listFiles(distDir)
  .map((path) => ({ key: "/" + relative(distDir, path).split(sep).join("/"), bytes: readFileSync(path) }))
  .sort((a, b) => (a.key < b.key ? -1 : 1));

const index = files.find((f) => f.key === "/index.html");
if (!index) {
  console.error(`no index.html in ${distDir}`);
  process.exit(1);
}
const scriptKey = /<script[^>]*\ssrc="([^"]+)"/.exec(index.bytes.toString("utf8"))?.[1];
const script = files.find((f) => f.key === scriptKey);
if (!script) {
  console.error(`index.html names no embedded module script (${scriptKey})`);
  process.exit(1);
}
const scriptDigest = `'sha256-${createHash("sha256").update(script.bytes).digest("base64")}'`;

const cString = (text) => JSON.stringify(text);
const byteRows = (bytes) => {
  const rows = [];
  for (let i = 0; i < bytes.length; i += 24) rows.push(Array.from(bytes.subarray(i, i + 24)).join(","));
  return rows.join(",\n");
};

const arrays = files.map((f, i) => `static const std::uint8_t kFile${i}[] = {\n${byteRows(compress(f.bytes))}\n};`);
const entries = files.map((f, i) => `    {${cString(f.key)}, kFile${i}, sizeof kFile${i}},`);

const source = `// Generated from the built page by tools/embed-page.mjs; do not edit.
#include <cstdint>

#include "shell/embedded_files.h"

namespace vardeko {

namespace {
${arrays.join("\n")}

const EmbeddedFile kFiles[] = {
${entries.join("\n")}
};
}  // namespace

const EmbeddedFiles& compiled_page_files() {
    static const EmbeddedFiles files(kFiles, ${files.length}, {${cString(scriptDigest)}});
    return files;
}

}  // namespace vardeko
`;

mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, source);
