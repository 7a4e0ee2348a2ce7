#pragma once
// Keeps the files and folders granted at run time across runs, in ".persisted-scope" in the
// application data folder. Every failure here is silent: the grants in memory stay as they are.

#include <filesystem>
#include <mutex>

#include "shell/service.h"

namespace vardeko {

class FileGrants;

class PersistedScopeService final : public Service {
public:
    PersistedScopeService() : Service("persisted_scope") {}
    // Denies the scope file to the page and protects it and its folders from every change, restores
    // its grants and saves after every new allowed grant.
    void setup(Host& host) override;

private:
    void restore();
    void save();

    FileGrants* grants_ = nullptr;
    std::filesystem::path scope_file_;
    std::mutex save_lock_;  // grants made on two threads must not write the file at once
};

}  // namespace vardeko
