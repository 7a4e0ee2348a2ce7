#pragma once
// The page's file access: listing, testing, reading, moving and writing, each path held against the
// file access scopes where it leads once opened. The disk work runs on the host's workers.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "services/fs/file_access.h"
#include "services/fs/line_readers.h"
#include "services/fs/resolve_file_path.h"
#include "shell/service.h"

namespace vardeko {

class FsService final : public Service {
public:
    FsService();
    void setup(Host& host) override;
    void exit() override { line_readers_.close_all(); }
    void page_gone(const std::string& webview) override { line_readers_.close_page(webview); }

private:
    using Work = std::function<Outcome(const Request&)>;
    // Registers an operation whose work runs on a worker; a thrown text fails the request.
    void on_worker(const std::string& operation, Work work);
    // A JSON path argument, with the request's "options", and its check.
    RequestedPath requested(const Request& request, const char* name, FileUse use = FileUse::Read) const;

    Outcome write_text_file(const Request& request) const;

    Host* host_ = nullptr;
    std::optional<FileAccess> access_;  // made at set-up, once the folders and grants are known
    LineReaders line_readers_;
};

}  // namespace vardeko
