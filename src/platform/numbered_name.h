#pragma once
// The names a file takes beside another of its name.

#include <string>

namespace vardeko {

// "<stem> (<number>)<suffixes>": the number goes before the name's suffixes, its trailing extensions,
// at most two, each of one to four ASCII letters or digits; the suffixes never make up the whole
// name. So "a.xml.gz" gives "a (1).xml.gz", "report" gives "report (1)", ".gz" gives ".gz (1)".
std::string numbered_name(const std::string& name, int number);

}  // namespace vardeko
