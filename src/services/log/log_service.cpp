#include "services/log/log_service.h"

#include <stdexcept>

#include "services/log/library_logs.h"
#include "services/log/log_filter.h"
#include "services/log/log_line.h"
#include "services/page_log/page_log.h"
#include "shell/host.h"

namespace vardeko {

namespace {

void write_line(std::FILE* out, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

}  // namespace

LogService::LogService() : Service("log") { on("write", handle_page_log_write); }

LogService::~LogService() {
    if (!file_) return;
    install_log_sink(nullptr);
    install_log_filter(nullptr);
}

void LogService::setup(Host& host) {
    host_ = &host;
    const auto& folder = host.folders().app_log;
    if (!folder) throw SetupError("failed to find the log folder: no home folder is known");
    try {
        file_ = open_log_file(*folder, host.context().package.name, local_time_now());
    } catch (const std::runtime_error& error) {
        throw SetupError(error.what());
    }
    page_open_ = true;
    install_log_filter([levels = program_log_levels()](LogLevel level, std::string_view target) {
        return levels.passes(level, target);
    });
    install_log_sink([this](const LogRecord& record) { write(record); });
    route_library_logs();
}

void LogService::exit() { page_open_ = false; }

void LogService::write(const LogRecord& record) {
    std::string line = format_log_line(local_time_now(), record.level, record.target, record.message);
    std::lock_guard guard(output_lock_);
    write_line(stdout, line);
    send_to_page(line, record.level);
    write_line(file_.get(), line);
}

void LogService::send_to_page(std::string line, LogLevel level) {
    if (!page_open_) return;
    // The caller may be the event loop itself: the page gets the line from a task of its own.
    host_->workers().post([host = host_, line = std::move(line), level] {
        try {
            host->events().emit(kLogEvent, {{"message", line}, {"level", static_cast<int>(level)}});
        } catch (const std::exception&) {
            // A line the page could not take still went to the other outputs.
        }
    });
}

}  // namespace vardeko
