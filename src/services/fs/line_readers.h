#pragma once
// Text files the page reads line by line, each held open under a number until its last line.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/file_io.h"
#include "shell/request.h"

namespace vardeko {

class LineReaders {
public:
    // Opens the file; its number names it in `next`. Throws with the page's failure text.
    std::uint64_t open(const std::filesystem::path& path);
    // {"line": text, "done": false}, or {"line": null, "done": true} once the file is read, after which
    // the number is released. Throws with the page's failure text.
    Json next(std::uint64_t id);
    void close_all();

private:
    struct OpenFile {
        std::filesystem::path path;
        std::unique_ptr<LineReader> reader;
        std::mutex lock;  // one line at a time from each file
    };

    std::mutex lock_;
    std::map<std::uint64_t, std::shared_ptr<OpenFile>> files_;
    std::uint64_t next_id_ = 1;
};

}  // namespace vardeko
