// Web page controls of the dialog model: what may be loaded, and the address
// kept by the control.
#include "platform/ui/web_view.h"

#include <gtest/gtest.h>

#include "platform/ui/dialog_controls.h"
#include "platform/win/code_page.h"

namespace {

// Each address is tried with remote pages forbidden and then permitted. Only the web addresses
// change their verdict; the permission does not open the way for ftp, scripts or an empty address.
TEST(WebAddressTest, OnlyLocalFilesWithoutRemotePages) {
    const struct {
        const char* address;
        bool local_only;
        bool remote;
    } cases[] = {
        {"file:///doc/index.html?product=x", true, true},
        {"http://example.invalid/", false, true},
        {"https://example.invalid/", false, true},
        {"ftp://example.invalid/", false, false},
        {"javascript:alert(1)", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::WebAddressAllowed(c.address, false), c.local_only) << c.address;
        EXPECT_EQ(win::WebAddressAllowed(c.address, true), c.remote) << c.address;
    }
}

TEST(WebAddressTest, OnlyAWebViewTakesAnAddress) {
    // Controls live in state shared by the whole process, so it is cleared before and after.
    win::reset_dialogs_for_testing();
    const win::Hwnd view =
        win::CreateControl(nullptr, win::ControlKind::kWebView, 7, L"", {0, 0, 10, 10}, 0);
    const win::Hwnd label =
        win::CreateControl(nullptr, win::ControlKind::kStatic, 8, L"", {0, 0, 10, 10}, 0);
    EXPECT_TRUE(win::NavigateWebView(view, "https://example.invalid/?account=x", true));
    // The address is kept whole, query included, as the control's text.
    EXPECT_EQ(win::RecordOf(view).text, L"https://example.invalid/?account=x");
    EXPECT_TRUE(win::RecordOf(view).remote_pages);
    // The first test accepts file addresses even without remote pages, so this refusal comes from
    // the kind of control, and the label's text must stay untouched.
    EXPECT_FALSE(win::NavigateWebView(label, "file:///a.html", false));
    EXPECT_EQ(win::RecordOf(label).text, L"");
    win::reset_dialogs_for_testing();
}

}  // namespace
