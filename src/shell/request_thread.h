#pragma once
// The threads that read a page's requests off its channel, one per web view. The page awaits what
// it asks for, so a short piece of work that a request waits for anyway may run right there and
// spare the hand-over to another thread. The main loop is never one of them.

namespace vardeko {

// Marks the calling thread for the rest of its life.
void mark_request_thread();
bool on_request_thread();

}  // namespace vardeko
