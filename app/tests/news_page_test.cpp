// The news page: its address with network use on and off, the web view that
// shows it, links that want a window and pages that fail.
#include "app/news_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_server.h"
#include "app/http_text.h"
#include "app/settings_values.h"
#include "core/product.h"
#include "core/version_info.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/web_view.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "scenario/tests/log_capture.h"
#include "tests/support/temp_home.h"
#include "vlib/path_table.h"

namespace {

// Checks that the news page's address, the web view that loads it and the page's handling of links
// and errors follow the settings in force. The fixture puts a small local page into a temporary
// program folder, points the path tables there and gives back every setting it touched. Each test
// sets ConnectNetwork, and UserAccount where it matters, before it asks for the address or opens
// the page. OpenPage creates the real dialog, and the tests then report events to its web view as
// the platform layer would.
constexpr char kQuery[] = "product=solvenk_1&type=trial&major=1&minor=0&revision=0";

class NewsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // settings_values() is one object shared by the whole program, so the copy is what keeps a
        // test's changes from reaching the next one.
        saved_ = settings_values();
        program_ = solvenk::testing::TempHome() / "program";
        std::filesystem::create_directories(program_ / "doc");
        std::ofstream(program_ / "doc" / "index.html") << "<html></html>";
        // The folder is overridden before the path tables are reset and initialised, because the
        // tests expect kDocument to lead to doc/index.html under this folder.
        win::OverrideProgramFolder(program_);
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        // The recorder is a pointer to a member of this fixture, so TearDown has to clear it
        // before the fixture is destroyed.
        win::SetShellOpenRecorderForTesting(&opened);
        app::RegisterNewsPageDialog();
    }
    void TearDown() override {
        win::SetShellOpenRecorderForTesting(nullptr);
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
        settings_values() = saved_;
    }

    std::vector<std::string> opened;
    std::filesystem::path program_;

private:
    settings_values_t saved_;
};

TEST_F(NewsPageTest, AddressFollowsNetworkUseAndAccount) {
    // Only the local page gets the title, so the case with network use on has none in its tail.
    const std::string title = "&title=" + _UrlEncode(app_description());
    struct Case {
        int connect;
        std::vector<std::uint8_t> account;
        std::string tail;  // after the page address
    };
    // YWFh is the Base64 form of three 'a' bytes, so of the fifteen account bytes only three reach
    // the address. An empty account adds no account field at all.
    const Case cases[] = {
        {0, {}, std::string("?") + kQuery + title},
        {0, std::vector<std::uint8_t>(15, 'a'),
         std::string("?") + kQuery + "&account=YWFh" + title},
        {1, std::vector<std::uint8_t>(15, 'a'), std::string("?") + kQuery + "&account=YWFh"},
    };
    for (const Case& c : cases) {
        settings_values().ConnectNetwork = c.connect;
        settings_values().UserAccount = c.account;
        const std::string url = app::news_page_url();
        const std::string page =
            c.connect != 0
                ? app::information_server_url()
                : std::string(GetPathFromWideName(path_category::kDocument, L"index.html"));
        EXPECT_EQ(url, page + c.tail) << c.connect;
    }
}

// The page's web view and what it was given.
struct ShownPage {
    win::Hwnd page = nullptr;
    // A copy taken while opening, so it keeps the state of that moment even after the window is
    // destroyed.
    win::WindowRecord browser;
};

// Creates the dialog without a parent and copies the record of its web view, control 1297. When
// creation fails, page stays null and browser is a default record, so callers assert on page
// first.
ShownPage OpenPage() {
    ShownPage shown;
    shown.page =
        win::CreateDialogParamA(nullptr, app::kDialogNewsPage, nullptr, &app::NewsPageDlgProc, 0);
    if (shown.page != nullptr) shown.browser = win::RecordOf(win::GetDlgItem(shown.page, 1297));
    return shown;
}

TEST_F(NewsPageTest, TheWebViewShowsTheLocalPageOrWithNetworkUseTheRemoteOne) {
    settings_values().UserAccount = std::vector<std::uint8_t>(15, 'a');
    settings_values().ConnectNetwork = 0;
    ShownPage local = OpenPage();
    ASSERT_NE(local.page, nullptr);
    EXPECT_EQ(local.browser.kind, win::ControlKind::kWebView);
    EXPECT_EQ(win::ToNarrow(win::kCodePageUtf8, local.browser.text),
              "file://" + (program_ / "doc" / "index.html").lexically_normal().string() + "?" +
                  kQuery + "&account=YWFh&title=" + _UrlEncode(app_description()));
    EXPECT_FALSE(local.browser.remote_pages);
    // The page is the web view alone: no control shows the address.
    for (win::Hwnd child : win::RecordOf(local.page).children)
        EXPECT_EQ(win::RecordOf(child).kind, win::ControlKind::kWebView);
    win::DestroyWindow(local.page);

    // The setting is changed between two separate pages, so each page is created with its own
    // value already in place.
    settings_values().ConnectNetwork = 1;
    ShownPage remote = OpenPage();
    ASSERT_NE(remote.page, nullptr);
    EXPECT_EQ(win::ToNarrow(win::kCodePageUtf8, remote.browser.text), app::news_page_url());
    EXPECT_TRUE(remote.browser.remote_pages);
    win::DestroyWindow(remote.page);
}

TEST_F(NewsPageTest, LinksForANewWindowGoToTheBrowserOnlyForWebAddresses) {
    settings_values().ConnectNetwork = 0;
    const ShownPage shown = OpenPage();
    ASSERT_NE(shown.page, nullptr);
    const win::Hwnd browser = win::GetDlgItem(shown.page, 1297);
    const struct {
        const char* url;
        bool taken;
    } cases[] = {
        {"https://example.invalid/news", true}, {"http://example.invalid/", true},
        {"HTTP://example.invalid/", false},  // the scheme is compared as written
        {"file:///tmp/page.html", false},       {"mailto:someone@example.invalid", false},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a refused link must leave the list empty and an accepted
        // one must be its only entry.
        opened.clear();
        EXPECT_EQ(win::ReportWebNewWindow(browser, c.url), c.taken) << c.url;
        EXPECT_EQ(opened, c.taken ? std::vector<std::string>{c.url} : std::vector<std::string>{})
            << c.url;
    }
    win::DestroyWindow(shown.page);
}

TEST_F(NewsPageTest, APageThatFailsIsLogged) {
    settings_values().ConnectNetwork = 0;
    const ShownPage shown = OpenPage();
    ASSERT_NE(shown.page, nullptr);
    const win::Hwnd browser = win::GetDlgItem(shown.page, 1297);
    // Started after the page is open, so the exact comparison below sees just the text of the
    // reported error.
    LogCapture log;
    win::ReportWebNavigateError(browser, 404, "http://example.invalid/a");
    EXPECT_EQ(log.text(),
              "[Infomation Navigate error]\r\nStatus code: 404\r\n"
              "URL        : http://example.invalid/a\r\n\r\n");
    log.clear();
    // Without a status the whole status line is left out, rather than written with an empty or
    // zero value.
    win::ReportWebNavigateError(browser, std::nullopt, "file:///missing.html");
    EXPECT_EQ(log.text(),
              "[Infomation Navigate error]\r\nURL        : file:///missing.html\r\n\r\n");
    win::DestroyWindow(shown.page);
}

}  // namespace
