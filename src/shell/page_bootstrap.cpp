/*
 * Builds the script each page runs first: the four constants serialised as JSON and frozen under
 * one window property, plus an empty Map under a second. Both properties are defined non-writable
 * and non-configurable, so page code cannot replace them.
 */
#include "shell/page_bootstrap.h"

#include "shell/request.h"

namespace vardeko {

std::string page_bootstrap_script(const PageConstants& c) {
    // dump() escapes the strings, so a label holding a quote or backslash stays inside the JSON
    // literal.
    const Json constants = {{"windowLabel", c.window_label},
                            {"webviewLabel", c.webview_label},
                            {"pathSeparator", c.path_separator},
                            {"pathDelimiter", c.path_delimiter}};
    // Host events arrive through __VARDEKO_CALLBACKS__, which the page's host library fills.
    return "Object.defineProperty(window, '__VARDEKO__', {value: Object.freeze(" + constants.dump() +
           "), writable: false, configurable: false});\n"
           "Object.defineProperty(window, '__VARDEKO_CALLBACKS__', {value: new Map(), writable: false, "
           "configurable: false});\n";
}

}  // namespace vardeko
