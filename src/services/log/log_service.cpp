/*
 * Runs the log as many producers and one writer thread that share a deque under lock_. take()
 * formats each record on the emitting thread and counts it in taken_. write_lines() swaps out the
 * whole deque, writes it without the lock, adds to done_ and wakes flush(), which waits for done_
 * to reach the taken_ it saw. The writer, the sink and the filter start only in setup, so the
 * destructor does nothing when the file never opened.
 */
#include "services/log/log_service.h"

#include <stdexcept>

#include "services/log/library_logs.h"
#include "services/log/log_filter.h"
#include "services/log/log_line.h"
#include "services/page_log/page_log.h"
#include "shell/host.h"

namespace vardeko {

namespace {

void write_all(std::FILE* out, const std::string& text) {
    // Flushed every time, so each batch is on the output once write_out returns, which is what
    // flush() relies on.
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

}  // namespace

LogService::LogService(std::vector<SqliteMessage> known_sqlite_messages)
    : Service("log"), known_sqlite_messages_(std::move(known_sqlite_messages)) {
    handle_on_any_thread();
    on("write", handle_page_log_write);
}

LogService::~LogService() {
    // Without a file, setup never started the writer, so there is no thread to join.
    if (!file_) return;
    install_log_sink(nullptr);
    install_log_filter(nullptr);
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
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
    writer_ = std::thread([this] { write_lines(); });
    install_log_filter([levels = program_log_levels()](LogLevel level, std::string_view target) {
        return levels.passes(level, target);
    });
    install_log_sink([this](const LogRecord& record) { take(record); });
    leave_out_sqlite_messages(known_sqlite_messages_);
    route_library_logs();
}

void LogService::exit() { page_open_ = false; }

void LogService::flush() const {
    std::unique_lock guard(lock_);
    const auto target = taken_;
    hurry_ = true;
    wake_.notify_one();
    // Also returns when the writer is not running, before setup or after the destructor joined it,
    // where done_ would never reach the target.
    written_.wait(guard, [&] { return done_ >= target || !writer_.joinable(); });
}

void LogService::take(const LogRecord& record) {
    // Stamped and put in line under one lock, so the order of the lines is the order of their times.
    std::lock_guard guard(lock_);
    lines_.push_back({format_log_line(local_time_now(), record.level, record.target, record.message), record.level});
    ++taken_;
    // A gathering writer comes back for the line by itself.
    if (writer_waits_) wake_.notify_one();
}

void LogService::write_lines() {
    std::unique_lock guard(lock_);
    for (;;) {
        writer_waits_ = true;
        wake_.wait(guard, [this] { return stopping_ || !lines_.empty(); });
        writer_waits_ = false;
        // Empty here only when stopping; lines taken before the stop were written on the rounds
        // before.
        if (lines_.empty()) return;
        auto lines = std::exchange(lines_, {});
        const auto count = lines.size();
        // These lines settle any flush already waiting, so its hurry ends with them.
        hurry_ = false;
        guard.unlock();
        write_out(std::move(lines));
        guard.lock();
        done_ += count;
        written_.notify_all();
        // After a batch this waits up to 20 ms, so lines taken meanwhile go out together in the
        // next round; a flush or a stop ends the wait early.
        wake_.wait_for(guard, kLogGatherTime, [this] { return stopping_ || hurry_; });
    }
}

void LogService::write_out(std::deque<Line> lines) {
    std::string text;
    for (const auto& line : lines) (text += line.text) += '\n';
    write_all(stdout, text);
    write_all(file_.get(), text);
    // After the file: a page that has a line back finds it in the file too.
    send_to_page(std::move(lines));
}

void LogService::send_to_page(std::deque<Line> lines) {
    if (!page_open_) return;
    for (auto& line : lines) {
        try {
            host_->events().emit(kLogEvent, {{"message", std::move(line.text)}, {"level", static_cast<int>(line.level)}});
        } catch (const std::exception&) {
            // A line the page could not take still went to the other outputs.
        }
    }
}

void flush_host_log(const Host& host) {
    if (auto* log = dynamic_cast<const LogService*>(host.find_service("log"))) log->flush();
}

}  // namespace vardeko
