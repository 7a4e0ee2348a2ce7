// The headless host: the program's real services and dispatch behind a stdio transport.
//
// Each line on standard input is one request:
//   {"id": 1, "name": "sql|select", "args": {...}, "headers": {...}, "body": "<base64>",
//    "caller": {"window": "main", "webview": "main", "url": "app://localhost/"}}
// "caller" stands for the web view that sends; without it the request comes from the page in "main".
// Two more kinds of input line stand for the person in front of the window, and get no answer:
//   {"script": {"pickFolder": "/path" | ["/path", ...] | null, "pickSavePath": "/path/name" | null}}
//       what the person will choose in the next folder or save dialog (null: cancel); either member
//       may be left out; each dialog takes one answer, and one without an answer is cancelled. The
//       save dialog adds its default extension to a name without one, as the real dialog does.
//   {"userClose": "main"}   the person asks the window to close (title-bar button)
// Each line on standard output is an answer, an event, a dialog shown, or the window closing (log
// lines go to standard error):
//   {"id": 1, "ok": <json>} | {"id": 1, "bytes": "<base64>"} | {"id": 1, "error": "<text>"}
//   {"event": {...}, "handler": 7, "webview": "main"}
//   {"dialog": {"dialog": "pickFolder" | "pickSavePath" | "message", "window": "main", ...}}
//   {"closed": "main"}
// The host ends at the end of its input or when the window closes, once every request read has its
// answer and the services have done their exit work.

#include <glib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "app/app_services.h"
#include "app/report_schema.h"
#include "headless/headless_windows.h"
#include "headless/scripted_dialogs.h"
#include "shell/host.h"
#include "shell/page_origin.h"
#include "shell/request_json.h"

using namespace vardeko;

namespace {

std::mutex output_lock;

// The protocol keeps standard output to itself; whatever else the host writes there (the log
// service's lines) goes to standard error.
std::FILE* protocol_output() {
    static std::FILE* output = [] {
        const int protocol = dup(STDOUT_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        return fdopen(protocol, "w");
    }();
    return output;
}

void write_text_line(const std::string& line) {
    std::lock_guard guard(output_lock);
    std::fwrite(line.data(), 1, line.size(), protocol_output());
    std::fputc('\n', protocol_output());
    std::fflush(protocol_output());
}

void write_line(const Json& message) { write_text_line(message.dump(-1, ' ', false, Json::error_handler_t::replace)); }

std::string base64(const Bytes& bytes) {
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string result(text);
    g_free(text);
    return result;
}

Bytes unbase64(const std::string& text) {
    gsize length = 0;
    guchar* data = g_base64_decode(text.c_str(), &length);
    Bytes bytes(data, data + length);
    g_free(data);
    return bytes;
}

Request parse_request(const Json& line) {
    Request request;
    request.name = line.at("name").get<std::string>();
    request.args = line.value("args", Json::object());
    if (line.contains("headers")) request.headers = line.at("headers").get<std::map<std::string, std::string>>();
    if (line.contains("body")) request.body = unbase64(line.at("body").get<std::string>());
    const Json caller = line.value("caller", Json::object());
    request.caller = {caller.value("window", "main"), caller.value("webview", "main"),
                      caller.value("url", std::string(kPageOrigin) + "/")};
    return request;
}

void answer(const Json& id, const Outcome& outcome) {
    if (auto* failure = std::get_if<Failure>(&outcome)) {
        write_line({{"id", id}, {"error", failure->message}});
    } else if (auto* bytes = std::get_if<Bytes>(&outcome)) {
        write_line({{"id", id}, {"bytes", base64(*bytes)}});
    } else if (auto* rows = std::get_if<RowTable>(&outcome)) {
        // Spliced in as text, so that each row's members keep their order.
        write_text_line("{\"id\":" + id.dump() + ",\"ok\":" + rows->json() + "}");
    } else {
        write_line({{"id", id}, {"ok", std::get<Json>(outcome)}});
    }
}

}  // namespace

int main() {
    protocol_output();
    AppContext context = build_app_context();
    std::mutex closed_lock;
    std::condition_variable closed_signal;
    bool closed = false;

    headless::HeadlessWindows windows([&](const std::string& label) {
        write_line({{"closed", label}});
        std::lock_guard guard(closed_lock);
        closed = true;
        closed_signal.notify_all();
    });
    headless::ScriptedDialogs dialogs([](const Json& dialog) { write_line({{"dialog", dialog}}); });
    Host host(context, KnownFolders::for_identifier(context.config.identifier), windows, dialogs);
    windows.attach(host);
    host.events().set_delivery([](const std::string& webview, std::uint64_t handler, const Json& event) {
        write_line({{"event", event}, {"handler", handler}, {"webview", webview}});
    });

    AppBuilder builder;
    register_app_services(builder, report_database_migrations());
    for (auto& service : builder.take_services()) host.add_service(std::move(service));
    if (auto exit_code = setup_services_for_run(host)) return *exit_code;
    host.notify_window_created("main");

    std::thread reader([&] {
        std::string line;
        // Nothing is dispatched once the window is gone: the services are doing their exit work.
        while (!windows.labels().empty() && std::getline(std::cin, line)) {
            if (line.empty()) continue;
            Json id;
            try {
                const Json message = parse_request_json(line);
                if (message.contains("script")) {
                    dialogs.script(message.at("script"));
                } else if (message.contains("userClose")) {
                    windows.request_close(message.at("userClose").get<std::string>());
                } else {
                    id = message.at("id");
                    host.dispatch(parse_request(message), Reply([id](Outcome outcome) { answer(id, outcome); }));
                }
            } catch (const MalformedRequest& error) {
                write_line({{"id", id}, {"error", error.what()}});
            } catch (const std::exception& error) {
                write_line({{"id", id}, {"error", std::string("malformed request: ") + error.what()}});
            }
        }
        std::lock_guard guard(closed_lock);
        closed = true;
        closed_signal.notify_all();
    });
    {
        std::unique_lock guard(closed_lock);
        closed_signal.wait(guard, [&] { return closed; });
    }
    // Every request read so far gets its answer: the workers' queued tasks run (a later one is
    // dropped and fails), then the services' exit work ends their own queues.
    host.stop_workers();
    host.exit_services();
    std::fflush(protocol_output());
    // The reader may still wait for input that will never come.
    reader.detach();
    std::_Exit(0);
}
