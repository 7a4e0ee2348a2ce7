#pragma once
// The page's own log lines: `log|write` turns one into a host log record, which is then filtered,
// formatted and sent wherever every host record goes.
//
//   log|write {"level": 1..5, "message": text, "location"?: text} -> null, once the record is taken

#include "shell/service.h"

namespace vardeko {

void handle_page_log_write(Request& request, const Reply& reply);

}  // namespace vardeko
