#pragma once
// Text files the page reads line by line, each held open under a resource id until its last line
// or until the page releases the id.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/file_ops.h"
#include "shell/request.h"
#include "shell/resource_table.h"

namespace vardeko {

class LineReaders {
public:
    void attach(ResourceTable& table) { table_ = &table; }
    // Opens the file once `check` allows where it leads; its id names it in `next`. Throws with the
    // page's failure text.
    ResourceId open(const std::filesystem::path& path, const PathCheck& check);
    // {"line": text, "done": false}, or {"line": null, "done": true} once the file is read, after which
    // the id is released. Throws with the page's failure text.
    Json next(ResourceId id);
    void close_all();

private:
    struct OpenFile {
        std::filesystem::path path;
        std::unique_ptr<LineReader> reader;
        std::mutex lock;  // one line at a time from each file
    };

    void forget(ResourceId id);

    ResourceTable* table_ = nullptr;
    std::mutex lock_;
    std::map<ResourceId, std::shared_ptr<OpenFile>> files_;
};

}  // namespace vardeko
