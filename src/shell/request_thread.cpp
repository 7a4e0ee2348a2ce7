/*
 * A per-thread flag, false until that thread calls mark_request_thread, and never cleared.
 */
#include "shell/request_thread.h"

namespace vardeko {

namespace {

thread_local bool reads_requests = false;

}  // namespace

void mark_request_thread() { reads_requests = true; }

bool on_request_thread() { return reads_requests; }

}  // namespace vardeko
