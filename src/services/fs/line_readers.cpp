#include "services/fs/line_readers.h"

#include <stdexcept>

#include "services/fs/file_texts.h"
#include "shell/utf8.h"

namespace vardeko {

std::uint64_t LineReaders::open(const std::filesystem::path& path) {
    std::error_code error;
    auto reader = LineReader::open(path, error);
    if (!reader) throw std::runtime_error(open_failure_text(path, error));
    auto file = std::make_shared<OpenFile>();
    file->path = path;
    file->reader = std::move(reader);
    std::lock_guard guard(lock_);
    files_.emplace(next_id_, std::move(file));
    return next_id_++;
}

Json LineReaders::next(std::uint64_t id) {
    std::shared_ptr<OpenFile> file;
    {
        std::lock_guard guard(lock_);
        auto it = files_.find(id);
        if (it == files_.end()) throw std::runtime_error("unknown resource id " + std::to_string(id));
        file = it->second;
    }
    std::lock_guard guard(file->lock);
    std::error_code error;
    auto line = file->reader->next(error);
    if (error) throw std::runtime_error(read_failure_text(file->path, os_error_text(error)));
    if (!line) {
        std::lock_guard table_guard(lock_);
        files_.erase(id);
        return {{"line", nullptr}, {"done", true}};
    }
    if (!is_valid_utf8(*line)) throw std::runtime_error(read_failure_text(file->path, kNotUtf8));
    return {{"line", *line}, {"done", false}};
}

void LineReaders::close_all() {
    std::lock_guard guard(lock_);
    files_.clear();
}

}  // namespace vardeko
