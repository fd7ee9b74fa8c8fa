// The news page: its address with network use on and off, and the panel
// that opens it through the shell.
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
#include "platform/win/folders.h"
#include "tests/support/temp_home.h"
#include "vlib/path_table.h"

namespace {

constexpr char kQuery[] = "product=solvenk_1&type=trial&major=1&minor=0&revision=0";

class NewsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = settings_values();
        program_ = solvenk::testing::TempHome() / "program";
        std::filesystem::create_directories(program_ / "doc");
        std::ofstream(program_ / "doc" / "index.html") << "<html></html>";
        win::OverrideProgramFolder(program_);
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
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
    const std::string title = "&title=" + _UrlEncode(app_description());
    struct Case {
        int connect;
        std::vector<std::uint8_t> account;
        std::string tail;  // after the page address
    };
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

TEST_F(NewsPageTest, PanelShowsTheAddressAndOpensTheLocalPage) {
    settings_values().ConnectNetwork = 0;
    settings_values().UserAccount.clear();
    const win::Hwnd page =
        win::CreateDialogParamA(nullptr, app::kDialogNewsPage, nullptr, &app::NewsPageDlgProc, 0);
    ASSERT_NE(page, nullptr);
    // The address, a line for the page and one for each field of the query.
    std::string shown = win::GetDlgItemTextA(page, 1297);
    EXPECT_EQ(shown.substr(0, shown.find("?\r\nproduct=solvenk_1\r\n&type=trial\r\n")),
              app::news_page_url().substr(0, app::news_page_url().find('?')));
    std::erase(shown, '\r');
    std::erase(shown, '\n');
    EXPECT_EQ(shown, app::news_page_url());
    win::SendMessage(page, win::kWmCommand, 1298, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "file://" + (program_ / "doc" / "index.html").lexically_normal().string() +
                             "?" + kQuery + "&title=" + _UrlEncode(app_description()));
    win::DestroyWindow(page);
    // Only pages of the "doc" folder are opened this way.
    for (const std::string& other :
         {"file://" + (program_ / "doc" / "missing.html").string(),
          "file://" + (program_ / "other.html").string(), std::string("file:///etc/passwd")}) {
        EXPECT_FALSE(win::ShellOpenAllowed(other)) << other;
    }
}

}  // namespace
