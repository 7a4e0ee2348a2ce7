#pragma once
// What the log may say of an address the program refused: the page's scripts can put anything into
// its path, query or user part, a secret read from a file as well, and the log must not keep it.

#include <string>

namespace vardeko {

// "https://collector.example" for an address with a host, "mailto:" for one without. An address that
// does not parse, or whose host holds more than letters, digits and ".-_:", keeps only its scheme;
// one without a scheme gives "(no scheme)".
std::string address_for_log(const std::string& url);

}  // namespace vardeko
