/*
 * Checks a page's log|write arguments and writes one host log record; a bad level or message fails
 * the request before anything is logged.
 */
#include "services/page_log/page_log.h"

#include "shell/logging.h"

namespace vardeko {

namespace {

// Only the integers 1 to 5 become LogLevel values; 0, 6, 2.5 or "warn" give nothing, and the
// caller fails with the argument's JSON text.
std::optional<LogLevel> level_of(const Json& level) {
    if (!level.is_number_integer()) return std::nullopt;
    const auto number = level.get<std::int64_t>();
    if (number < 1 || number > 5) return std::nullopt;
    return static_cast<LogLevel>(number);
}

}  // namespace

void handle_page_log_write(Request& request, const Reply& reply) {
    const Json& args = request.args;
    const Json level_arg = args.value("level", Json());
    const auto level = level_of(level_arg);
    if (!level) {
        reply.fail("unknown log level " + level_arg.dump());
        return;
    }
    const Json message = args.value("message", Json());
    if (!message.is_string()) {
        reply.fail("the log message must be a text");
        return;
    }
    const Json location = args.value("location", Json());
    // The page's location names the record's target, or "webview" when it is missing or not a
    // text.
    const std::string target = location.is_string() ? location.get<std::string>() : "webview";
    log_at(*level, target, "{}", message.get_ref<const std::string&>());
    reply.ok();
}

}  // namespace vardeko
