// The cost of one file request against the scopes: on one host without run-time grants, then with
// 10,000 granted folders. Prints both costs and their ratio, the cost of reading a small file as the
// import does, and the start of a host that restores the 10,000 grants from its scope file.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/fs/fs_service.h"
#include "services/persisted_scope/persisted_scope_service.h"
#include "services/persisted_scope/scope_file.h"
#include "support/test_host.h"

using namespace vardeko;
namespace fs = std::filesystem;

namespace {

constexpr int kGrants = 10000;
constexpr int kRounds = 7;
constexpr int kRequestsPerRound = 2000;

// Grants made here are not saved: a save after each of 10,000 grants would measure the disk.
void register_file_service(AppBuilder& builder) { builder.service<FsService>(); }

void register_file_services(AppBuilder& builder) {
    builder.service<FsService>();
    builder.service<PersistedScopeService>();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Microseconds per request over one round.
double round_cost(testing::TestHost& host, const Json& args, const char* request = "fs|exists") {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequestsPerRound; ++i) {
        if (std::holds_alternative<Failure>(host.call(request, args))) {
            std::fprintf(stderr, "%s failed for %s\n", request, args.dump().c_str());
            std::exit(1);
        }
    }
    return seconds_since(start) * 1e6 / kRequestsPerRound;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    testing::TempDir outside;
    // One host before and after its grants: two hosts side by side do not cost the same per request.
    testing::TestHost host(register_file_service);
    const Json in_home = {{"path", (host.home() / "Reports" / "a.xml").string()}};
    // Reads reach only picked folders: the first rounds run with this one.
    host.host().file_grants().allow_folder(host.home() / "Reports", true);
    const Json in_grant = {{"path", (outside / ("reports-" + std::to_string(kGrants - 1)) / "sub" / "a.xml").string()}};
    // Existing files, as an import tests them: a missing one is judged the long way.
    for (const Json& args : {in_home, in_grant}) testing::write_file(args.at("path").get<std::string>(), "<feedback/>");
    std::vector<double> none, reads, many, many_in_grant;
    round_cost(host, in_home);  // the workers' first requests start them up
    for (int round = 0; round < kRounds; ++round) {
        none.push_back(round_cost(host, in_home));
        reads.push_back(round_cost(host, in_home, "fs|read_file"));
    }

    PersistedScope stored_grants;
    for (int i = 0; i < kGrants; ++i) {
        const fs::path folder = outside / ("reports-" + std::to_string(i));
        host.host().file_grants().allow_folder(folder, true);
        stored_grants.allowed.push_back(folder.string());
        stored_grants.allowed.push_back((folder / "**").string());
    }
    for (int round = 0; round < kRounds; ++round) {
        many.push_back(round_cost(host, in_home));
        many_in_grant.push_back(round_cost(host, in_grant));
    }
    const double base = median(none);
    std::printf("file request (fs|exists), median of %d rounds of %d:\n", kRounds, kRequestsPerRound);
    std::printf("  one grant:                       %7.1f us\n", base);
    std::printf("  one grant, fs|read_file:         %7.1f us  ratio %.2f\n", median(reads), median(reads) / base);
    std::printf("  %d grants, path in the first: %7.1f us  ratio %.2f\n", kGrants + 1, median(many), median(many) / base);
    std::printf("  %d grants, path in a grant:   %7.1f us  ratio %.2f\n", kGrants, median(many_in_grant),
                median(many_in_grant) / base);

    const std::string stored = encode_scope(stored_grants);
    const auto restore = [&stored] {
        const auto start = std::chrono::steady_clock::now();
        testing::TestHost host(register_file_services, [&stored](const KnownFolders& folders) {
            testing::write_file(*folders.app_data / ".persisted-scope", stored);
        });
        return seconds_since(start);
    };
    const auto empty_start = [] {
        const auto start = std::chrono::steady_clock::now();
        testing::TestHost host(register_file_services);
        return seconds_since(start);
    };
    const double with_grants = restore();
    const double without = empty_start();
    std::printf("start restoring %d grants: %.3f s (%.1f us per grant; a start without grants %.3f s)\n", kGrants,
                with_grants, (with_grants - without) * 1e6 / kGrants, without);
    return 0;
}
