#include "services/fs/line_readers.h"

#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "platform/os_error.h"
#include "services/fs/file_texts.h"
#include "shell/utf8.h"

namespace vardeko {

namespace {

std::string too_many_text() {
    return fmt::format("too many files open for reading by lines (at most {} at a time); release one first",
                       LineReaders::kMaxOpen);
}

}  // namespace

ResourceId LineReaders::open(const std::filesystem::path& path, const PathCheck& check, const std::string& page) {
    {
        std::lock_guard guard(lock_);
        if (files_.size() + opening_ >= kMaxOpen) throw std::runtime_error(open_failure_text(path, too_many_text()));
        ++opening_;
    }
    // Counted until the open has ended, also by a refusal of the check: until then the file is
    // counted twice at the most, never left out.
    struct Opening {
        LineReaders& readers;
        ~Opening() {
            std::lock_guard guard(readers.lock_);
            --readers.opening_;
        }
    } opening{*this};
    std::error_code error;
    auto reader = LineReader::open(path, check, error);
    // Held while the id is made, so that a release of the new id waits until the file is listed.
    std::lock_guard guard(lock_);
    if (!reader) throw std::runtime_error(open_failure_text(path, error));
    auto file = std::make_shared<OpenFile>();
    file->path = path;
    file->page = page;
    file->reader = std::move(reader);
    const ResourceId id = table_->add([this](ResourceId released) { forget(released); });
    files_.emplace(id, std::move(file));
    return id;
}

Json LineReaders::next(ResourceId id) {
    std::shared_ptr<OpenFile> file;
    {
        std::lock_guard guard(lock_);
        auto it = files_.find(id);
        if (it == files_.end()) throw std::runtime_error(invalid_resource_text(id));
        file = it->second;
    }
    std::lock_guard guard(file->lock);
    std::error_code error;
    auto line = file->reader->next(error);
    if (error) throw std::runtime_error(read_failure_text(file->path, os_error_text(error)));
    if (!line) {
        table_->close(id);
        return {{"line", nullptr}, {"done", true}};
    }
    if (!is_valid_utf8(*line)) throw std::runtime_error(read_failure_text(file->path, kNotUtf8));
    return {{"line", *line}, {"done", false}};
}

void LineReaders::forget(ResourceId id) {
    std::lock_guard guard(lock_);
    files_.erase(id);
}

void LineReaders::close_page(const std::string& page) {
    std::vector<ResourceId> opened;
    {
        std::lock_guard guard(lock_);
        for (const auto& [id, file] : files_)
            if (file->page == page) opened.push_back(id);
    }
    // Through the table, which forgets the ids too; each release takes the lock again.
    for (const ResourceId id : opened) table_->close(id);
}

void LineReaders::close_all() {
    std::lock_guard guard(lock_);
    files_.clear();
}

}  // namespace vardeko
