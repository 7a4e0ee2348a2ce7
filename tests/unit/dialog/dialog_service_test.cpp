/*
 * Tests DialogService through a TestHost whose file dialogs answer from a script and record what
 * they show. It covers folder and file picks and the grants they give, the save path's default
 * extension, message titles and icons, and the ACL refusal of confirm. It also checks how the
 * page's alert and confirm become requests. grants_at_answer reads the grants inside the reply
 * itself, and requests_sent_by runs the page scripts in a bare JSC context with a recording invoke
 * function.
 */
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include "services/dialog/dialog_service.h"
#include "support/test_host.h"

namespace vardeko {
namespace {

using testing::TestHost;

TestHost dialog_host() {
    // TestHost holds a TempDir that cannot be copied, so it has no copy or move; returning this
    // prvalue relies on the copy elision C++17 guarantees, as does `TestHost test =
    // dialog_host();`.
    return TestHost([](AppBuilder& b) { b.service<DialogService>(); });
}

// A file type as the dialog options carry it: a shown name and a list of extensions without dots.
const Json kCsvFilter = {{"name", "CSV files"}, {"extensions", {"csv"}}};

// The grants as they stand when the answer reaches the page.
std::vector<std::string> grants_at_answer(TestHost& test, const std::string& name, Json args, Json& answer) {
    Request request;
    request.name = name;
    request.args = std::move(args);
    request.caller = testing::main_page();
    std::vector<std::string> grants;
    // Dispatches directly rather than through call, so the reply can read the grants at the moment
    // the answer is delivered. The vector returned below is only filled if that reply has already
    // run when dispatch returns. std::get throws if the outcome is not JSON.
    test.host().dispatch(std::move(request), Reply([&](Outcome outcome) {
                             grants = test.host().file_grants().allowed();
                             answer = std::get<Json>(outcome);
                         }));
    return grants;
}

TEST(DialogService, PickedFolderIsGrantedWithEverythingBelowBeforeTheAnswer) {
    TestHost test = dialog_host();
    test.dialogs().script_folders({"/srv/reports"});
    Json answer;
    const auto grants = grants_at_answer(
        test, "dialog|open", {{"options", {{"directory", true}, {"recursive", true}, {"canCreateDirectories", true}}}}, answer);
    EXPECT_EQ(answer, "/srv/reports");
    EXPECT_EQ(grants, (std::vector<std::string>{"/srv/reports", "/srv/reports/**"}));
    ASSERT_EQ(test.dialogs().shown().size(), 1u);
    EXPECT_EQ(test.dialogs().shown()[0].at("window"), "main");
    // The canCreateDirectories option reaches the dialog as canCreateFolders.
    EXPECT_EQ(test.dialogs().shown()[0].at("canCreateFolders"), true);
}

TEST(DialogService, FolderPickedWithoutRecursionGrantsItsDirectEntriesOnly) {
    TestHost test = dialog_host();
    test.dialogs().script_folders({"/srv/reports"});
    test.ok("dialog|open", {{"options", {{"directory", true}, {"recursive", false}}}});
    EXPECT_EQ(test.host().file_grants().allowed(), (std::vector<std::string>{"/srv/reports", "/srv/reports/*"}));
}

TEST(DialogService, CancelledFileDialogsAnswerNullAndGrantNothing) {
    TestHost test = dialog_host();
    // An empty scripted list stands for a cancelled folder dialog; both cancelled dialogs still
    // count as shown.
    test.dialogs().script_folders({});
    EXPECT_EQ(test.ok("dialog|open", {{"options", {{"directory", true}, {"recursive", true}}}}), nullptr);
    // Nothing scripted: as if the person cancelled.
    EXPECT_EQ(test.ok("dialog|save", {{"options", {{"filters", {kCsvFilter}}}}}), nullptr);
    EXPECT_TRUE(test.host().file_grants().allowed().empty());
    EXPECT_EQ(test.dialogs().shown().size(), 2u);
}

TEST(DialogService, PathsChosenInTheOpenDialogAreGrantedOneByOneBeforeTheAnswer) {
    using Paths = std::vector<std::string>;
    struct Case {
        bool directory;
        bool multiple;
        Paths picked;
        Json answer;
        Paths grants;
    };
    const std::vector<Case> cases = {
        {false, false, {"/srv/in/a.xml"}, "/srv/in/a.xml", {"/srv/in/a.xml"}},
        {false, true, {"/srv/in/a.xml", "/srv/other/b.gz"}, Json::array({"/srv/in/a.xml", "/srv/other/b.gz"}),
         {"/srv/in/a.xml", "/srv/other/b.gz"}},
        {false, true, {}, nullptr, {}},
        {false, false, {}, nullptr, {}},
        {true, true, {"/srv/in", "/mnt/reports"}, Json::array({"/srv/in", "/mnt/reports"}),
         {"/srv/in", "/srv/in/**", "/mnt/reports", "/mnt/reports/**"}},
        {true, true, {"/srv/in"}, Json::array({"/srv/in"}), {"/srv/in", "/srv/in/**"}},
        {true, true, {}, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.directory ? "folders " : "files ") + c.answer.dump());
        TestHost test = dialog_host();
        if (c.directory) {
            test.dialogs().script_folders(c.picked);
        } else {
            test.dialogs().script_files(c.picked);
        }
        Json answer;
        const auto grants = grants_at_answer(test, "dialog|open",
                                             {{"options",
                                               {{"directory", c.directory},
                                                {"multiple", c.multiple},
                                                {"recursive", true},
                                                {"filters", {kCsvFilter}}}}},
                                             answer);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(grants, c.grants);
        const Json shown = test.dialogs().shown().at(0);
        EXPECT_EQ(shown.at("dialog"), c.directory ? "pickFolder" : "pickFiles");
        EXPECT_EQ(shown.at("multiple"), c.multiple);
        // Filters are checked only for file picks; they are sent in both cases.
        if (!c.directory) {
            EXPECT_EQ(shown.at("filters"), Json::array({kCsvFilter}));
        }
    }
}

TEST(DialogService, SavePathGetsTheDefaultExtensionAndOnlyThatPathIsGranted) {
    TestHost test = dialog_host();
    test.dialogs().script_save_path("/mnt/out/summary");
    Json answer;
    const auto grants = grants_at_answer(test, "dialog|save",
                                         {{"options", {{"canCreateDirectories", true}, {"filters", {kCsvFilter}}}}}, answer);
    // The typed name had no extension, so ".csv" comes from the filter. Only that exact path is
    // granted, not its folder.
    EXPECT_EQ(answer, "/mnt/out/summary.csv");
    EXPECT_EQ(grants, (std::vector<std::string>{"/mnt/out/summary.csv"}));
    const Json shown = test.dialogs().shown().at(0);
    EXPECT_EQ(shown.at("filters"), Json::array({kCsvFilter}));
}

TEST(SaveDialogRules, DefaultExtensionIsTheFirstOfTheFirstFilterForNamesWithoutOne) {
    const std::vector<DialogFilter> csv_then_text = {{"CSV files", {"csv", "txt"}}, {"Text", {"log"}}};
    struct Case {
        const char* typed;
        std::vector<DialogFilter> filters;
        const char* expected;
    };
    // The first extension of the first filter is "csv", so "txt" and "log" are never added. An
    // existing extension is kept, and a dot in a folder name does not count as one. With no
    // filters, or a first filter without extensions, the name is left as typed.
    const Case cases[] = {
        {"/a/report", csv_then_text, "/a/report.csv"},
        {"/a/report.txt", csv_then_text, "/a/report.txt"},
        {"/a/archive.d/report", csv_then_text, "/a/archive.d/report.csv"},
        {"/a/report", {}, "/a/report"},
        {"/a/report", {{"Anything", {}}}, "/a/report"},
    };
    for (const auto& c : cases) EXPECT_EQ(with_default_extension(c.typed, c.filters), c.expected) << c.typed;
}

TEST(DialogService, MessageTitleAndIconFollowTheOptions) {
    struct Case {
        Json args;
        const char* title;
        const char* icon;
    };
    // The title falls back to "vardeko" when absent or null. The kind is matched ignoring case,
    // and an unknown kind or null falls back to "info".
    const Case cases[] = {
        {{{"message", "This folder is already used."}}, "vardeko", "info"},
        {{{"message", "m"}, {"title", "Error"}, {"kind", "error"}}, "Error", "error"},
        {{{"message", "m"}, {"kind", "ERROR"}}, "vardeko", "error"},
        {{{"message", "m"}, {"kind", "Warning"}}, "vardeko", "warning"},
        {{{"message", "m"}, {"kind", "info"}}, "vardeko", "info"},
        {{{"message", "m"}, {"kind", "fatal"}}, "vardeko", "info"},
        {{{"message", "m"}, {"kind", nullptr}, {"title", nullptr}}, "vardeko", "info"},
    };
    for (const auto& c : cases) {
        TestHost test = dialog_host();
        EXPECT_EQ(test.ok("dialog|message", c.args), true) << c.args;
        ASSERT_EQ(test.dialogs().shown().size(), 1u);
        const Json shown = test.dialogs().shown()[0];
        EXPECT_EQ(shown.at("text"), c.args.at("message"));
        EXPECT_EQ(shown.at("title"), c.title) << c.args;
        EXPECT_EQ(shown.at("icon"), c.icon) << c.args;
    }
}

TEST(DialogService, MessageWithAKindThatIsNotATextIsRefusedAndNotShown) {
    TestHost test = dialog_host();
    for (const Json& kind : {Json(3), Json(true), Json::array({"error"})})
        EXPECT_EQ(test.error("dialog|message", {{"message", "m"}, {"kind", kind}}), "the message kind must be a text");
    EXPECT_TRUE(test.dialogs().shown().empty());
}

TEST(DialogService, ConfirmIsNotGranted) {
    TestHost test = dialog_host();
    // dialog|confirm is refused by the ACL with the registered services, so the host answers with
    // that text.
    EXPECT_EQ(test.error("dialog|confirm", {{"message", "sure?"}}), "Command dialog|confirm not allowed by ACL");
}

// Runs the page scripts in a bare JavaScript context whose request channel records what is sent.
Json requests_sent_by(const std::vector<std::string>& scripts, const char* page_code) {
    JSCContext* context = jsc_context_new();
    auto run = [&](const std::string& code) {
        JSCValue* result = jsc_context_evaluate(context, code.c_str(), -1);
        // An exception fails the test but evaluation goes on, so later scripts still run.
        if (JSCException* error = jsc_context_get_exception(context))
            ADD_FAILURE() << jsc_exception_get_message(error) << " in: " << code;
        gchar* text = jsc_value_to_string(result);
        std::string value = text;
        g_free(text);
        g_object_unref(result);
        return value;
    };
    run("var window = globalThis; var sent = [];"
        "window.__VARDEKO_INVOKE__ = (name, args) => { sent.push({name, args}); return Promise.resolve(null); };");
    for (const auto& script : scripts) run(script);
    run(page_code);
    const std::string sent = run("JSON.stringify(sent.map((m) => ({name: m.name, args: JSON.parse(m.args)})))");
    g_object_unref(context);
    return Json::parse(sent);
}

TEST(DialogService, PageAlertAndConfirmBecomeDialogRequests) {
    TestHost test = dialog_host();
    const Json sent =
        requests_sent_by(test.host().page_scripts(), "alert('Saved.'); alert(); alert(42); confirm('Delete?');");
    // alert() with no argument sends an empty message and alert(42) sends "42", so the message is
    // always text; confirm becomes dialog|confirm.
    const Json expected = {
        {{"name", "dialog|message"}, {"args", {{"message", "Saved."}}}},
        {{"name", "dialog|message"}, {"args", {{"message", ""}}}},
        {{"name", "dialog|message"}, {"args", {{"message", "42"}}}},
        {{"name", "dialog|confirm"}, {"args", {{"message", "Delete?"}}}},
    };
    EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace vardeko
