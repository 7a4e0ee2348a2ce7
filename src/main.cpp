#include <gtk/gtk.h>
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "app/app_services.h"
#include "app/report_schema.h"
#include "shell/gtk/gtk_shell.h"

namespace vardeko {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

struct ContextBuild {
    std::optional<AppContext> context;
    std::string failure;
};

void* build_context_thread(void* data) {
    pthread_setname_np(pthread_self(), "app-context");
    auto* build = static_cast<ContextBuild*>(data);
    try {
        build->context.emplace(build_app_context());
    } catch (const std::exception& error) {
        build->failure = error.what();
    }
    return nullptr;
}

// The context is built on a thread of its own with a large stack, as the generated tables may need.
std::optional<AppContext> build_context_on_own_thread() {
    ContextBuild build;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextThreadStack);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, build_context_thread, &build);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(error));
        return std::nullopt;
    }
    pthread_join(thread, nullptr);
    if (!build.context) {
        std::fprintf(stderr, "thread 'app-context' failed: %s\n", build.failure.c_str());
        std::fprintf(stderr, "the generated application context failed during its creation\n");
    }
    return std::move(build.context);
}

}  // namespace

// Turns the process into the running application; returns the exit code.
int app_start() {
    // Log lines go to standard output; a reader that went away must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    MigrationList migrations = report_database_migrations();
    AppBuilder builder;
    register_app_services(builder, std::move(migrations));

    std::optional<AppContext> context = build_context_on_own_thread();
    if (!context) return 101;

    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "Failed to setup app: cannot open the display\n");
        return 101;
    }
    GtkShell shell(*context, KnownFolders::for_identifier(context->config.identifier));
    return shell.run(builder);
}

}  // namespace vardeko

int main() { return vardeko::app_start(); }
