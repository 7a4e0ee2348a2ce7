/*
 * Caches query texts as lazily prepared statement lists, evicting the least recently used at
 * capacity; a connection asks for statements by index until it gets null.
 */
#include "services/sql/statement_cache.h"

namespace vardeko {

Statement* PreparedQuery::statement(sqlite3* db, std::size_t index) {
    while (index >= statements_.size()) {
        if (complete_) return nullptr;
        std::size_t used = 0;
        Statement next(db, std::string_view(text_).substr(prepared_up_to_), &used, SQLITE_PREPARE_PERSISTENT);
        prepared_up_to_ += used;
        // Only white space, comments and empty statements were left.
        if (!next && (used == 0 || prepared_up_to_ >= text_.size())) complete_ = true;
        if (next) statements_.push_back(std::move(next));
    }
    return &statements_[index];
}

PreparedQuery& StatementCache::get(const std::string& text) {
    if (auto found = by_text_.find(text); found != by_text_.end()) {
        // Splicing keeps list nodes in place, so the map's string_view keys into their text stay
        // valid.
        queries_.splice(queries_.begin(), queries_, found->second);
        return queries_.front();
    }
    if (queries_.size() >= capacity_) {
        // Erased before the pop, since the key views the evicted node's text.
        by_text_.erase(queries_.back().text());
        queries_.pop_back();
    }
    queries_.emplace_front(text);
    by_text_.emplace(queries_.front().text(), queries_.begin());
    return queries_.front();
}

}  // namespace vardeko
