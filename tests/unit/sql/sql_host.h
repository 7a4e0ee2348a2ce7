#pragma once
// A test host with the SQL service, the report migrations registered for a database file that
// outlives the host (so a test can start the program again on the same file), and a direct
// connection to that file for what the page cannot see.

#include <cstddef>
#include <filesystem>
#include <string>

#include "services/sql/database_queue.h"
#include "shell/answer_bound.h"
#include "support/direct_database.h"
#include "support/test_host.h"

namespace vardeko::testing {

class SqlHost {
public:
    // With no file, the report database at its own address, "sqlite:vardeko.db"; with one, that file
    // by its name, linked into the host's configuration folder. The service's selects are bounded
    // as the channel bounds answers, or tighter, and its requests in time as in the program, or tighter.
    explicit SqlHost(const std::filesystem::path& file = {}, std::size_t max_answer_bytes = kMaxAnswerBytes,
                     DatabaseQueue::Clock::duration request_bound = DatabaseQueue::kRequestBound);

    TestHost& test() { return test_; }
    const std::string& address() const { return address_; }

    void load();
    Json execute(const std::string& query, Json values = Json::array());
    Json select(const std::string& query, Json values = Json::array());
    // The answer as the channel sends it, and as JSON text with each row's members in their order.
    RowTable select_rows(const std::string& query);
    std::string select_text(const std::string& query);
    // The failure text of a request on the database.
    std::string error(const std::string& operation, const std::string& query, Json values = Json::array());

private:
    std::string address_;
    TestHost test_;
};

}  // namespace vardeko::testing
