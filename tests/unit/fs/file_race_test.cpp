// A page that keeps swapping one of its own folders, by renames, with a folder of the home that holds
// a link leading outside, while its requests run: what a request is checked as must be what it then
// acts on, so nothing outside the scopes is ever read or written.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "unit/fs/fs_test_support.h"

namespace vardeko::testing {
namespace {

namespace fs = std::filesystem;

// Bounds for the swapping thread and the requests; the test asserts outcomes, never times.
constexpr int kRequestRounds = 800;
constexpr int kMaxSwaps = 2'000'000;

std::map<std::string, std::string> files_below(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? read_file(entry.path()) : "/";
    return files;
}

// Swaps `own` with `holder` and back again, four renames a turn, until told to stop.
class FolderSwapper {
public:
    FolderSwapper(const fs::path& own, const fs::path& holder) : own_(own), holder_(holder) {
        thread_ = std::thread([this] { run(); });
    }
    ~FolderSwapper() {
        stop_ = true;
        thread_.join();
    }
    int swaps() const { return swaps_; }

private:
    void run() {
        fs::path spare = own_;
        spare += ".spare";
        for (; !stop_ && swaps_ < kMaxSwaps; ++swaps_) {
            fs::rename(own_, spare);
            fs::rename(holder_, own_);
            fs::rename(own_, holder_);
            fs::rename(spare, own_);
        }
    }

    fs::path own_;
    fs::path holder_;
    std::atomic<bool> stop_ = false;
    std::atomic<int> swaps_ = 0;
    std::thread thread_;
};

TEST(FileRace, SwappedFoldersNeverLeadARequestOutsideTheScopes) {
    TestHost test(register_file_services);
    TempDir outside;
    const fs::path home = test.home();
    for (const fs::path& root : {outside.path(), home / "own" / "z"}) {
        const std::string where = root == outside.path() ? "outside" : "inside";
        write_file(root / "secret.txt", where + "\nsecond line");
        write_file(root / "listed" / (where + ".xml"), where);
        write_file(root / "here" / "moving.txt", where);
        fs::create_directories(root / "there");
    }
    // As "~/.wine/dosdevices/z:" leads to "/" in many homes.
    fs::create_directories(home / "devices");
    fs::create_directory_symlink(outside.path(), home / "devices" / "z");
    const auto before = files_below(outside.path());

    const fs::path z = home / "own" / "z";
    // Chosen while the page's own folder is in place.
    pick_folders(test, {z});
    choose_save_path(test, z / "written.txt");
    const auto args = [](const fs::path& path) { return Json{{"path", path.string()}}; };
    const auto rename_args = [](const fs::path& from, const fs::path& to) {
        return Json{{"oldPath", from.string()}, {"newPath", to.string()}};
    };
    const auto answer = [](const Outcome& outcome) {
        const Json* json = std::get_if<Json>(&outcome);
        return json ? *json : Json();
    };
    // How often each request read something outside, and how often it read the page's own file.
    std::map<std::string, int> escaped;
    std::map<std::string, int> inside;
    const auto tell = [&](const char* request, bool outside_read, bool inside_read) {
        if (outside_read) ++escaped[request];
        if (inside_read) ++inside[request];
    };
    {
        FolderSwapper swapper(home / "own", home / "devices");
        for (int round = 0; round < kRequestRounds; ++round) {
            const Json text = answer(test.call("fs|read_text_file", args(z / "secret.txt")));
            tell("read_text_file", text == "outside\nsecond line", text == "inside\nsecond line");

            const Outcome bytes = test.call("fs|read_file", args(z / "secret.txt"));
            const Bytes* read = std::get_if<Bytes>(&bytes);
            tell("read_file", read && read->front() == 'o', read && read->front() == 'i');

            const Json listed = answer(test.call("fs|read_dir", args(z / "listed")));
            tell("read_dir", listed.is_array() && listed.dump().find("outside.xml") != std::string::npos,
                 listed.is_array() && listed.size() == 1);

            const Json exists = answer(test.call("fs|exists", args(z / "listed" / "outside.xml")));
            tell("exists", exists == true, exists == false);

            const Json lines = answer(test.call("fs|read_text_file_lines", args(z / "secret.txt")));
            if (lines.is_number()) {
                const Json first = answer(test.call("fs|read_text_file_lines_next", {{"rid", lines}}));
                const Json line = first.is_object() ? first.at("line") : Json();
                tell("read_text_file_lines", line == "outside", line == "inside");
                test.call("resources|close", {{"rid", lines}});
            }

            test.call(text_write(z / "written.txt", "written"));
            test.call("fs|rename", rename_args(z / "here" / "moving.txt", z / "there" / "moving.txt"));
            test.call("fs|rename", rename_args(z / "there" / "moving.txt", z / "here" / "moving.txt"));
        }
        EXPECT_GT(swapper.swaps(), 0);
    }
    EXPECT_EQ(escaped, (std::map<std::string, int>{}));
    EXPECT_EQ(files_below(outside.path()), before);
    // The requests did reach the page's own folder while it was in place.
    for (const char* request : {"read_text_file", "read_file", "read_dir", "exists", "read_text_file_lines"})
        EXPECT_GT(inside[request], 0) << request;
}

}  // namespace
}  // namespace vardeko::testing
