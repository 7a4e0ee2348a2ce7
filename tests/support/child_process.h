#pragma once
// Runs a program as a process of its own, in this process's environment (so in the temporary home
// of the TestHost made last), and waits for it to end.

#include <string>
#include <vector>

namespace vardeko::testing {

struct ChildResult {
    int exit_code = -1;  // -1 when it did not end by itself
    std::string out, err;
};

// Its standard input is empty: a program that gets as far as reading it ends at once.
ChildResult run_program(const std::string& program, const std::vector<std::string>& arguments = {});

}  // namespace vardeko::testing
