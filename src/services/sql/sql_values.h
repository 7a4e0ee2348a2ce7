#pragma once
// The page's JSON values as SQL parameters.

#include <cstddef>

#include "services/sql/sqlite_statement.h"
#include "shell/request.h"

namespace vardeko {

// Binds "$N" and "?N" to the N-th value and each plain "?" to the next one; plain_used counts the
// plain ones across the statements of one query. A parameter without a value stays NULL.
void bind_values(Statement& statement, const Json& values, std::size_t& plain_used);

}  // namespace vardeko
