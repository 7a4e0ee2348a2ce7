#pragma once
// The page's access to its SQLite databases: "load" opens one by its address (applying the
// migrations registered for it), "execute" and "select" run statements on it, "close" closes it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "services/sql/database_queue.h"
#include "services/sql/migration.h"
#include "shell/answer_bound.h"
#include "shell/service.h"

namespace vardeko {

// Migration lists by database address.
using MigrationRegistry = std::map<std::string, MigrationList>;
// Additions by database address.
using SchemaAdditions = std::map<std::string, DatabaseAdditions>;

class SqlService final : public Service {
public:
    // A select whose rows would take more than max_answer_bytes to hold is refused while it is read;
    // a request that has not ended request_bound after it arrived fails.
    explicit SqlService(MigrationRegistry migrations, SchemaAdditions additions = {},
                        std::size_t max_answer_bytes = kMaxAnswerBytes,
                        DatabaseQueue::Clock::duration request_bound = DatabaseQueue::kRequestBound);

    void setup(Host& host) override;
    void exit() override;

private:
    using Run = std::function<Outcome(SqliteConnection&, const std::string& query, const Json& values)>;
    // Where a statement runs. The page's changes (a transaction's steps, a report's rows) are short
    // and awaited one by one, so on the thread that read them they run there while the database is
    // idle, one hand-over less for each. A read may take long: it always waits for the database's
    // thread, and never holds up the page's other requests.
    enum class Placement { Queued, HereWhenIdle };

    void load(const std::string& address, const Reply& reply);
    // Opens, makes and migrates the database; called with opening_ held.
    std::shared_ptr<DatabaseQueue> open_database(const std::string& address);
    void keep_database_files(const std::filesystem::path& file) const;
    void queue_query(const Request& request, const Reply& reply, Run run, Placement placement) const;
    void close(const Request& request, const Reply& reply) const;
    std::shared_ptr<DatabaseQueue> find(const std::string& address) const;

    Host* host_ = nullptr;

    std::mutex opening_;  // one open at a time, and none during exit; guards migrations_
    MigrationRegistry migrations_;
    const SchemaAdditions additions_;
    const std::size_t max_answer_bytes_;
    const DatabaseQueue::Clock::duration request_bound_;

    mutable std::shared_mutex registry_lock_;
    std::map<std::string, std::shared_ptr<DatabaseQueue>> databases_;  // by address, as the page wrote it
};

}  // namespace vardeko
