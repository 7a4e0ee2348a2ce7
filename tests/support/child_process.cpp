/*
 * Runs a program synchronously through GLib's g_spawn_sync and collects its exit code, standard
 * output and standard error into a ChildResult.
 */
#include "support/child_process.h"

#include <glib.h>
#include <sys/wait.h>

namespace vardeko::testing {

ChildResult run_program(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<gchar*> argv{const_cast<gchar*>(program.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    gchar *out = nullptr, *err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    ChildResult result;
    // Null working folder and environment make the child inherit this process's; a failure to
    // start leaves exit_code at -1 and puts GLib's message in err.
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status, &error)) {
        result.err = error->message;
        g_error_free(error);
        return result;
    }
    result.out = out;
    result.err = err;
    g_free(out);
    g_free(err);
    // A child ended by a signal keeps exit_code at -1.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

}  // namespace vardeko::testing
