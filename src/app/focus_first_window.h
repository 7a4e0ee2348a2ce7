#pragma once
// What the running instance does when the program is started again.

#include <string>
#include <vector>

#include "shell/host.h"

namespace vardeko {

// Asks the first window to come forward (left alone when minimised or hidden); the arguments and the
// working folder of the later start are not used.
void focus_first_window(Host& host, const std::vector<std::string>& arguments, const std::string& working_folder);

}  // namespace vardeko
