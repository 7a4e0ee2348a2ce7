#pragma once
// The script that runs in every page before the page's own: constants the page reads synchronously.

#include <string>

namespace vardeko {

struct PageConstants {
    std::string window_label;
    std::string webview_label;
    std::string path_separator;
    std::string path_delimiter;
};

std::string page_bootstrap_script(const PageConstants& constants);

}  // namespace vardeko
