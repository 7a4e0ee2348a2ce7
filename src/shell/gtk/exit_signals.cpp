#include "shell/gtk/exit_signals.h"

#include <glib-unix.h>

#include <csignal>

namespace vardeko {

ExitSignals::ExitSignals(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sources_.push_back(g_unix_signal_add(
            signal,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<ExitSignals*>(data);
                self->stop_listening();
                self->on_signal_();
                return G_SOURCE_CONTINUE;  // removed already
            },
            this));
    }
}

ExitSignals::~ExitSignals() { stop_listening(); }

// GLib gives a signal its default disposition back once no source listens for it.
void ExitSignals::stop_listening() {
    for (unsigned source : sources_) g_source_remove(source);
    sources_.clear();
}

}  // namespace vardeko
