#pragma once
// The desktop's ways of ending a program, heard on the event loop: SIGTERM (logout, a service
// manager), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away). A terminal sends its
// signal to the page's process too, which may then be gone before it hears of the close.

#include <functional>
#include <vector>

namespace vardeko {

class ExitSignals {
public:
    // `on_signal` runs on the event loop for the first of the signals. From then on the signals have
    // their default effect again, so that a second one ends a program whose exit hangs.
    explicit ExitSignals(std::function<void()> on_signal);
    ~ExitSignals();
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

private:
    void stop_listening();

    std::function<void()> on_signal_;
    std::vector<unsigned> sources_;
};

}  // namespace vardeko
