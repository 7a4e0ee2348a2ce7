#pragma once
// The page's JSON values as SQL parameters, and result rows as JSON objects.

#include <cstddef>

#include "services/sql/sqlite_statement.h"
#include "shell/request.h"

namespace vardeko {

// Binds "$N" and "?N" to the N-th value and each plain "?" to the next one; plain_used counts the
// plain ones across the statements of one query. A parameter without a value stays NULL.
void bind_values(Statement& statement, const Json& values, std::size_t& plain_used);

// The current row, one member per result column name; a repeated name keeps the later column's value.
nlohmann::ordered_json read_row(const Statement& statement);

}  // namespace vardeko
