#pragma once
// A schema migration registered for one database address.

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

}  // namespace vardeko
