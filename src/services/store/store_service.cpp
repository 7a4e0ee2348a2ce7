#include "services/store/store_service.h"

#include <optional>
#include <system_error>
#include <utility>

#include "platform/file_in_folder.h"
#include "platform/whole_file.h"
#include "services/store/store_file.h"
#include "services/store/store_format.h"
#include "shell/host.h"
#include "shell/logging.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTarget = "vardeko::store";

std::string key_of(const Json& args) { return args.at("key").get<std::string>(); }

// A value that the file's layout can write, inside the file's own outer object.
const Json& storable(const Json& value) {
    if (nested_deeper_than(value, kStoreMaxDepth - 1))
        throw StoreError("the value nests deeper than " + std::to_string(kStoreMaxDepth - 1) + " levels");
    return value;
}

// What a store starts with: the entries of its file, or none when the file gave none. A file that
// exists but cannot be used is kept aside first, so that the first save cannot destroy what it held;
// anything else in its place (a folder) is never written over anyway.
std::optional<Json> first_entries(const fs::path& path) {
    try {
        return read_store_file(path);
    } catch (const DatabaseFileError&) {
        throw;
    } catch (const StoreError& error) {
        std::error_code ignored;
        if (!fs::is_regular_file(path, ignored)) return std::nullopt;
        const auto kept = keep_aside(path);
        if (const auto* copy = std::get_if<fs::path>(&kept))
            log_at(LogLevel::Warn, kLogTarget, "store {} cannot be used ({}); kept as {}, the store starts empty",
                   path.string(), error.what(), copy->string());
        else
            log_at(LogLevel::Error, kLogTarget, "store {} cannot be used ({}) and cannot be kept aside: {}",
                   path.string(), error.what(), std::get<std::string>(kept));
    }
    return std::nullopt;
}

}  // namespace

StoreService::StoreService() : Service("store") {
    on("load", [this](Request& request, const Reply& reply) {
        const auto path = resolve(request.args.at("path").get<std::string>());
        answer(reply, [this, path] { return open(path); });
    });
    on("get_store", [this](Request& request, const Reply& reply) {
        const auto path = resolve(request.args.at("path").get<std::string>());
        answer(reply, [this, path]() -> Json {
            auto it = ids_by_path_.find(path);
            return it == ids_by_path_.end() ? Json() : Json(it->second);
        });
    });
    on_store("get", [](Store& s, const Json& args) {
        auto it = s.entries.find(key_of(args));
        return it == s.entries.end() ? Json::array({nullptr, false}) : Json::array({*it, true});
    });
    on_store("set", [this](Store& s, const Json& args) {
        const auto key = key_of(args);
        s.entries[key] = storable(args.at("value"));
        changed(s, key, s.entries[key], true);
        return Json();
    });
    on_store("save", [this](Store& s, const Json&) {
        thread_.cancel(s.id);
        write(s);
        return Json();
    });
    on_store("has", [](Store& s, const Json& args) { return Json(s.entries.contains(key_of(args))); });
    on_store("delete", [this](Store& s, const Json& args) {
        const auto key = key_of(args);
        const bool existed = s.entries.erase(key) > 0;
        if (existed) changed(s, key, nullptr, false);
        return Json(existed);
    });
    // Without defaults to go back to, a reset empties the store as a clear does.
    for (const char* operation : {"clear", "reset"}) {
        on_store(operation, [this](Store& s, const Json&) {
            const Json removed = std::exchange(s.entries, Json::object());
            for (const auto& [key, value] : removed.items()) changed(s, key, nullptr, false);
            return Json();
        });
    }
    on_store("keys", [](Store& s, const Json&) {
        Json keys = Json::array();
        for (const auto& [key, value] : s.entries.items()) keys.push_back(key);
        return keys;
    });
    on_store("values", [](Store& s, const Json&) {
        Json values = Json::array();
        for (const auto& value : s.entries) values.push_back(value);
        return values;
    });
    on_store("entries", [](Store& s, const Json&) {
        Json entries = Json::array();
        for (const auto& [key, value] : s.entries.items()) entries.push_back(Json::array({key, value}));
        return entries;
    });
    on_store("length", [](Store& s, const Json&) { return Json(s.entries.size()); });
    // Unlike the first fill, a file that cannot be read fails the reload and the entries stay.
    on_store("reload", [this](Store& s, const Json&) {
        s.entries = read_store_file(s.path);
        s.unsaved = false;
        thread_.cancel(s.id);
        return Json();
    });
}

void StoreService::on_store(const std::string& operation, StoreOperation run) {
    on(operation, [this, run = std::move(run)](Request& request, const Reply& reply) {
        const auto id = resource_id_arg(request.args);
        answer(reply, [this, run, id, args = std::move(request.args)] { return run(store(id), args); });
    });
}

void StoreService::answer(const Reply& reply, std::function<Json()> work) {
    thread_.post([reply, work = std::move(work)] {
        try {
            reply.ok(work());
        } catch (const std::exception& error) {
            reply.fail(error.what());
        }
    });
}

fs::path StoreService::resolve(const std::string& name) const {
    const auto& app_data = host_->folders().app_data;
    if (!app_data) throw StoreError("unknown path");
    // One store per file, however the page spells its name.
    auto path = file_in_folder(*app_data, name);
    if (!path) throw StoreError("store path must name a file in the app data dir: " + name);
    return *path;
}

StoreService::Store& StoreService::store(ResourceId id) {
    auto it = stores_.find(id);
    if (it == stores_.end()) throw StoreError(invalid_resource_text(id));
    return it->second;
}

ResourceId StoreService::open(const fs::path& path) {
    if (auto it = ids_by_path_.find(path); it != ids_by_path_.end()) return it->second;
    refuse_database_file(path);
    if (!host_->service_files().claim(name(), path))
        throw StoreError("a store never takes the file of another service: " + path.filename().string());
    // Only this process writes the file, and not before the store is open; from then on no file
    // request may write, move or replace it behind the store's back.
    host_->file_grants().protect_file(path);
    remove_unfinished_replacements(path);
    auto entries = first_entries(path);
    const ResourceId id = host_->resources().add([this](ResourceId id) { thread_.post([this, id] { close(id); }); });
    // A store whose file gave nothing is written at the latest at exit, so that its file then exists.
    const bool unsaved = !entries;
    stores_.emplace(id, Store{path, id, std::move(entries).value_or(Json::object()), unsaved});
    ids_by_path_.emplace(path, id);
    return id;
}

void StoreService::close(ResourceId id) {
    auto it = stores_.find(id);
    if (it == stores_.end()) return;
    // A change still waiting for its automatic save is written now rather than lost.
    if (thread_.cancel(id)) save_quietly(id);
    ids_by_path_.erase(it->second.path);
    stores_.erase(it);
}

void StoreService::changed(Store& s, const std::string& key, const Json& value, bool exists) {
    s.unsaved = true;
    host_->events().emit(kStoreChangeEvent, {{"path", s.path.string()},
                                             {"resourceId", s.id},
                                             {"key", key},
                                             {"value", value},
                                             {"exists", exists}});
    save_later(s.id);
}

void StoreService::save_later(ResourceId id) {
    thread_.post_after(id, kStoreSaveDelay, [this, id] { save_quietly(id); });
}

void StoreService::save_quietly(ResourceId id) {
    auto it = stores_.find(id);
    if (it == stores_.end()) return;
    try {
        write(it->second);
    } catch (const StoreError&) {
        // Nobody waits for an automatic save; the next save or the exit tries again.
    }
}

void StoreService::write(Store& s) {
    write_store_file(s.path, s.entries);
    s.unsaved = false;
}

void StoreService::exit() {
    thread_.stop();
    for (auto& [id, s] : stores_) {
        // A file that holds what the store holds keeps its bytes: the exit repairs nothing nobody
        // changed. One that has gone meanwhile is written again, so that the settings outlive the run.
        std::error_code ignored;
        if (!s.unsaved && fs::exists(s.path, ignored)) continue;
        try {
            write(s);
        } catch (const StoreError& error) {
            log_at(LogLevel::Error, kLogTarget, "failed to save store {} with error {}", s.path.string(), error.what());
        }
    }
}

}  // namespace vardeko
