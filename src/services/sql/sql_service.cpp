#include "services/sql/sql_service.h"

#include <utility>
#include <vector>

#include "services/sql/database_location.h"
#include "services/sql/migrator.h"
#include "shell/host.h"
#include "shell/logging.h"
#include "shell/request_thread.h"

namespace vardeko {

namespace {

std::string not_loaded(const std::string& address) { return "database " + address + " not loaded"; }

// What the additions give is speed, not data: a database they cannot be added to is still opened.
void add_schema(SqliteConnection& connection, const std::string& script) {
    try {
        connection.exec(script);
    } catch (const std::exception& failure) {
        log_at(LogLevel::Warn, "vardeko::sql", "schema additions not applied: {}", failure.what());
    }
}

}  // namespace

SqlService::SqlService(MigrationRegistry migrations, SchemaAdditions additions, std::size_t max_answer_bytes,
                       DatabaseQueue::Clock::duration request_bound)
    : Service("sql"),
      migrations_(std::move(migrations)),
      additions_(std::move(additions)),
      max_answer_bytes_(max_answer_bytes),
      request_bound_(request_bound) {
    handle_on_any_thread();
    on("load", [this](Request& request, const Reply& reply) {
        host_->workers().post([this, address = request.args.at("db").get<std::string>(), reply] { load(address, reply); });
    });
    on("execute", [this](Request& request, const Reply& reply) {
        queue_query(request, reply, std::mem_fn(&SqliteConnection::execute), Placement::HereWhenIdle);
    });
    on("select", [this](Request& request, const Reply& reply) {
        const auto select = [max_bytes = max_answer_bytes_](SqliteConnection& connection, const std::string& query,
                                                            const Json& values) {
            return connection.select(query, values, max_bytes);
        };
        queue_query(request, reply, select, Placement::Queued);
    });
    on("close", [this](Request& request, const Reply& reply) { close(request, reply); });
}

// The databases that have migrations are the program's own from the start, before the page opens
// them: no other service may take their names meanwhile.
void SqlService::setup(Host& host) {
    host_ = &host;
    for (const auto& [address, migrations] : migrations_) {
        try {
            keep_database_files(database_path(address, host.folders().app_config));
        } catch (const SqlFailure&) {
            // An address without a file to keep: its open fails with the reason.
        }
    }
}

void SqlService::exit() {
    // An open under way is let finish, so that its database is closed too.
    std::lock_guard opening(opening_);
    std::map<std::string, std::shared_ptr<DatabaseQueue>> databases;
    {
        std::shared_lock guard(registry_lock_);
        databases = databases_;
    }
    for (auto& [address, database] : databases) database->finish();
}

void SqlService::load(const std::string& address, const Reply& reply) {
    try {
        std::shared_ptr<DatabaseQueue> replaced;
        {
            std::lock_guard opening(opening_);
            auto database = open_database(address);
            std::unique_lock guard(registry_lock_);
            replaced = std::exchange(databases_[address], std::move(database));
        }
        if (replaced) replaced->finish();
        reply.ok(address);
    } catch (const std::exception& failure) {
        reply.fail(failure.what());
    }
}

// A file request that wrote, moved or replaced an open database or its journal would corrupt it
// under the connection, and the configuration folder lies inside the profile the page may change.
// Another service's file (a settings store, when both services share one folder) is never made a
// database.
void SqlService::keep_database_files(const std::filesystem::path& file) const {
    for (const auto& companion : database_files(file)) {
        if (!host_->service_files().claim(name(), companion))
            throw SqlFailure("database file is kept by another service: " + companion.string());
        host_->file_grants().protect_file(companion);
    }
}

std::shared_ptr<DatabaseQueue> SqlService::open_database(const std::string& address) {
    const auto file = database_file(address, host_->folders().app_config);
    keep_database_files(file);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) SqliteConnection::create_file(file);
    const auto addition = additions_.find(address);
    const DatabaseAdditions additions = addition != additions_.end() ? addition->second : DatabaseAdditions{};
    const DatabaseQueue::Connect connect = [file, rules = additions.page_rules] {
        return std::make_unique<SqliteConnection>(file, rules);
    };
    auto connection = connect();
    if (auto pending = migrations_.find(address); pending != migrations_.end()) {
        apply_migrations(*connection, pending->second);
        // Dropped only once applied, so that an open that failed checks the database again next time.
        migrations_.erase(pending);
    }
    if (!additions.schema.empty()) add_schema(*connection, additions.schema);
    return std::make_shared<DatabaseQueue>(connect, std::move(connection), request_bound_);
}

void SqlService::queue_query(const Request& request, const Reply& reply, Run run, Placement placement) const {
    const auto address = request.args.at("db").get<std::string>();
    auto query = request.args.at("query").get<std::string>();
    Json values = request.args.value("values", Json::array());
    if (!values.is_array()) {
        reply.fail("invalid args `values` for command `" + request.name + "`: expected a list of values");
        return;
    }
    auto database = find(address);
    if (!database) {
        reply.fail(not_loaded(address));
        return;
    }
    auto job = [run, query = std::move(query), values = std::move(values)](SqliteConnection& connection) {
        return run(connection, query, values);
    };
    if (placement == Placement::HereWhenIdle && on_request_thread()) {
        database->run_or_post(std::move(job), reply);
    } else {
        database->post(std::move(job), reply);
    }
}

void SqlService::close(const Request& request, const Reply& reply) const {
    const Json address = request.args.value("db", Json());
    std::vector<std::shared_ptr<DatabaseQueue>> closing;
    if (address.is_null()) {
        std::shared_lock guard(registry_lock_);
        for (const auto& [name, database] : databases_) closing.push_back(database);
    } else if (auto database = find(address.get<std::string>())) {
        closing.push_back(std::move(database));
    } else {
        reply.fail(not_loaded(address.get<std::string>()));
        return;
    }
    host_->workers().post([closing, reply] {
        for (const auto& database : closing) database->close();
        reply.ok(true);
    });
}

std::shared_ptr<DatabaseQueue> SqlService::find(const std::string& address) const {
    std::shared_lock guard(registry_lock_);
    auto found = databases_.find(address);
    return found == databases_.end() ? nullptr : found->second;
}

}  // namespace vardeko
