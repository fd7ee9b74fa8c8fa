// The news page as a panel: the address and a button that opens it.
#include "app/news_page.h"

#include <filesystem>

#include "app/game_server.h"
#include "app/http_text.h"
#include "app/launcher_resources.h"
#include "app/settings_values.h"
#include "core/version_info.h"
#include "platform/ui/dialog_messages.h"
#include "platform/ui/shell_open.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "vlib/path_table.h"

namespace app {
namespace {

constexpr int kAddressText = 1297;
constexpr int kOpenButton = 1298;
constexpr size_t kUrlLimit = 2083;

const win::DialogTemplate kNewsPage = {
    .id = kDialogNewsPage,
    .caption = "",
    .style = win::kWsChild | win::kWsVisible,
    .font = "MS Shell Dlg",
    .point_size = 9,
    .width = 310,
    .height = 208,
    .default_button = kOpenButton,
    .controls = {{win::ControlKind::kStatic, kAddressText, "", {7, 7, 303, 180}, win::kWsVisible},
                 {win::ControlKind::kPushButton,
                  kOpenButton,
                  "ブラウザで開く",
                  {223, 186, 303, 200},
                  win::kWsVisible | win::kWsTabStop}},
};

// The address as the panel shows it: a line for the page, then one for each
// field of its query, so that no line is wider than the panel.
std::string AddressLines(const std::string& url) {
    std::string lines;
    for (char c : url) {
        if (c == '&') lines += "\r\n";
        lines += c;
        if (c == '?') lines += "\r\n";
    }
    return lines;
}

bool NetworkAllowed() {
    return settings_values().ConnectNetwork != 0;
}

}  // namespace

std::string news_page_url() {
    const std::span<const std::uint8_t> account = settings_values().UserAccount;
    std::string url;
    if (NetworkAllowed()) {
        url = information_server_url() + "?" + BuildServerQuery(account);
    } else {
        url = std::string(GetPathFromWideName(path_category::kDocument, L"index.html")) + "?" +
              BuildServerQuery(account) + "&title=" + _UrlEncode(app_description());
    }
    return url.size() > kUrlLimit ? std::string{} : url;
}

std::string news_page_target(const std::string& url) {
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
        return url;
    }
    const size_t query = url.find('?');
    const std::filesystem::path host = win::ToHostPath(std::string_view(url).substr(0, query));
    return "file://" + host.string() + (query == std::string::npos ? "" : url.substr(query));
}

win::IntPtr NewsPageDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam, win::LParam) {
    switch (message) {
        case win::kWmInitDialog:
            PlaceLauncherPage(dialog);
            win::SetDlgItemTextA(dialog, kAddressText, AddressLines(news_page_url()).c_str());
            return 1;
        case kMsgNewsPageDpiChanged:
            // The panel shows text in the dialogs' own font, which follows the
            // monitor already: no zoom to apply.
            return 1;
        case win::kWmCommand:
            if (win::LoWord(wparam) == kOpenButton) {
                win::ShellOpen(news_page_target(news_page_url()));
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

void RegisterNewsPageDialog() {
    if (win::FindDialogTemplate(kDialogNewsPage) == nullptr) {
        win::RegisterDialogTemplate(&kNewsPage);
    }
}

}  // namespace app
