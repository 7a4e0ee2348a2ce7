#pragma once
// The prepared statements of a connection, kept per query text and reused.

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/sql/sqlite_statement.h"

namespace vardeko {

// The statements of one query text. A text of several statements is prepared one statement at a
// time as it runs, so that a later statement may use what an earlier one created.
class PreparedQuery {
public:
    explicit PreparedQuery(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }
    // The index-th statement of the text, prepared on first use; null past the last one.
    Statement* statement(sqlite3* db, std::size_t index);

private:
    std::string text_;
    std::vector<Statement> statements_;
    std::size_t prepared_up_to_ = 0;  // bytes of the text already prepared
    bool complete_ = false;
};

// Keeps the most recently used query texts up to a capacity.
class StatementCache {
public:
    explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
    PreparedQuery& get(const std::string& text);

private:
    std::size_t capacity_;
    std::list<PreparedQuery> queries_;  // most recently used first
    std::unordered_map<std::string_view, std::list<PreparedQuery>::iterator> by_text_;
};

}  // namespace vardeko
