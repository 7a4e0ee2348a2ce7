// Compiles the application configuration, the permission set and the window icon into the program.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";

const [appJson, permissionsJson, iconRgba, outFile] = process.argv.slice(2);
if (!outFile) {
  console.error("usage: embed-config.mjs <app.json> <permissions.json> <window-icon.rgba> <output .cpp>");
  process.exit(2);
}

// Parsing here catches a malformed file at build time; the program parses the same text again.
const compact = (path) => JSON.stringify(JSON.parse(readFileSync(path, "utf8")));
const icon = readFileSync(iconRgba);

const source = `// Generated from config/ and icons/ by tools/embed-config.mjs; do not edit.
#include "shell/compiled_config.h"

namespace vardeko::compiled {

const char* const kAppConfigJson = ${JSON.stringify(compact(appJson))};
const char* const kPermissionsJson = ${JSON.stringify(compact(permissionsJson))};
const std::uint8_t kWindowIconRgba[] = {${Array.from(icon).join(",")}};
const std::size_t kWindowIconRgbaSize = sizeof kWindowIconRgba;

}  // namespace vardeko::compiled
`;

mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, source);
