#pragma once
// The host's log: every record that passes the level table becomes one line on standard output, in
// the page (event "log://log") and in "<package name>.log" in the log folder. The page writes its own
// records with `log|write`.

#include <atomic>
#include <mutex>

#include "services/log/log_file.h"
#include "shell/logging.h"
#include "shell/service.h"

namespace vardeko {

inline constexpr const char* kLogEvent = "log://log";

class LogService final : public Service {
public:
    LogService();
    ~LogService() override;

    // Opens (or first moves aside) the log file and takes over the host's records; a SetupError when
    // the folder or the file cannot be made ready.
    void setup(Host& host) override;
    // The page is gone: lines still go to standard output and the file.
    void exit() override;

private:
    void write(const LogRecord& record);
    void send_to_page(std::string line, LogLevel level);

    Host* host_ = nullptr;
    std::mutex output_lock_;  // keeps standard output and the file in the same order
    FileHandle file_;
    std::atomic<bool> page_open_ = false;
};

}  // namespace vardeko
