#pragma once
// A schema migration registered for one database address, and what the host adds beside them.

#include <cstdint>
#include <string>
#include <vector>

namespace vardeko {

enum class MigrationKind { Up };

struct Migration {
    std::int64_t version;
    std::string description;
    std::string sql;
    MigrationKind kind = MigrationKind::Up;
};

using MigrationList = std::vector<Migration>;

// What a database gets beyond its migrations, recorded nowhere, so that no migration's text or
// record changes. Both run again and again, so they must be idempotent ("IF NOT EXISTS").
struct DatabaseAdditions {
    // Run after the migrations at every open: schema that serves the queries (an index).
    std::string schema;
    // Run on each connection before the page's first statement there: TEMP triggers that hold the
    // rows the page adds to rules of the tables that their declarations cannot say.
    std::string page_rules;
};

}  // namespace vardeko
