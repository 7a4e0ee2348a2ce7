#pragma once
// The settings store: maps from key texts to JSON values, one per file, kept in memory and written to
// their files on request, shortly after each change, and at exit when the file does not hold them.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "services/store/task_thread.h"
#include "shell/resource_table.h"
#include "shell/service.h"

namespace vardeko {

inline constexpr const char* kStoreChangeEvent = "store://change";
// A run of changes closer together than this ends in one write, this long after the last of them.
inline constexpr std::chrono::milliseconds kStoreSaveDelay{100};

class StoreService final : public Service {
public:
    StoreService();

    void setup(Host& host) override { host_ = &host; }
    void exit() override;

private:
    struct Store {
        std::filesystem::path path;
        ResourceId id;
        Json entries;  // an object; its map keeps the names in byte order
        bool unsaved;  // the entries differ from what the file was last read or written with
    };
    using StoreOperation = std::function<Json(Store&, const Json& args)>;

    // Registers an operation on the store that the request's "rid" names.
    void on_store(const std::string& operation, StoreOperation run);
    // Runs `work` on the store thread and answers with its result or its failure text.
    void answer(const Reply& reply, std::function<Json()> work);

    std::filesystem::path resolve(const std::string& name) const;
    Store& store(ResourceId id);
    ResourceId open(const std::filesystem::path& path);
    void close(ResourceId id);
    void changed(Store& store, const std::string& key, const Json& value, bool exists);
    // The automatic save, kStoreSaveDelay after the last change.
    void save_later(ResourceId id);
    // Writes the store, if it is still open, telling nobody of a failure.
    void save_quietly(ResourceId id);
    // Writes the store to its file; throws StoreError as write_store_file does.
    void write(Store& store);

    Host* host_ = nullptr;
    // Everything below is touched on the store thread only (and at exit, once that thread has ended).
    std::map<ResourceId, Store> stores_;
    std::map<std::filesystem::path, ResourceId> ids_by_path_;
    TaskThread thread_;  // last: it ends before the stores go
};

}  // namespace vardeko
