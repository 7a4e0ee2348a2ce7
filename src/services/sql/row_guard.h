#pragma once
// Keeps a REPLACE of the page's from removing stored rows. SQLite deletes the rows a REPLACE
// conflicts with without asking the authorizer; with recursive triggers on it fires their delete
// triggers, so each table gets one of the connection's own, in its temporary schema (the file's
// schema stays as it is), that refuses the deletion and undoes the statement.

#include <string>
#include <vector>

#include "services/sql/sqlite_connection.h"

namespace vardeko {

// Guards every table of the database the page may add rows to, that is all its own tables but the
// migration records; gives their names. Can run again on the same connection.
std::vector<std::string> guard_stored_rows(SqliteConnection& connection);

}  // namespace vardeko
