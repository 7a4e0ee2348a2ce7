#pragma once
// Text files the page reads line by line, each held open under a resource id until its last line,
// until the page releases the id, or until the page that opened it is gone. Only so many are open
// at a time, so that a page that opens and never reads cannot take every file descriptor of the
// program.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/file_ops.h"
#include "shell/request.h"
#include "shell/resource_table.h"

namespace vardeko {

class LineReaders {
public:
    // Open at once, over every page. The program's page reads no file this way, and a page that did
    // would read one at a time; a quarter of the 1024 descriptors a process commonly may hold leaves
    // the rest to the database, the log and the other file requests.
    static constexpr std::size_t kMaxOpen = 256;

    void attach(ResourceTable& table) { table_ = &table; }
    // Opens the file for `page` (a web view's label) once `check` allows where it leads; its id
    // names it in `next`. Throws with the page's failure text.
    ResourceId open(const std::filesystem::path& path, const PathCheck& check, const std::string& page);
    // {"line": text, "done": false}, or {"line": null, "done": true} once the file is read, after which
    // the id is released. Throws with the page's failure text.
    Json next(ResourceId id);
    // Releases every file the page opened.
    void close_page(const std::string& page);
    void close_all();

private:
    struct OpenFile {
        std::filesystem::path path;
        std::string page;
        std::unique_ptr<LineReader> reader;
        std::mutex lock;  // one line at a time from each file
    };

    void forget(ResourceId id);

    ResourceTable* table_ = nullptr;
    std::mutex lock_;
    std::map<ResourceId, std::shared_ptr<OpenFile>> files_;
    std::size_t opening_ = 0;  // files being opened, counted against the bound before they are
};

}  // namespace vardeko
