// The news page in a web view.
#include "app/news_page.h"

#include <filesystem>

#include "app/game_server.h"
#include "app/http_text.h"
#include "app/launcher_resources.h"
#include "app/settings_values.h"
#include "core/log.h"
#include "core/version_info.h"
#include "platform/ui/dialog_messages.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/web_view.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "vlib/path_table.h"

namespace app {
namespace {

constexpr int kBrowser = 1297;
constexpr size_t kUrlLimit = 2083;

const win::DialogTemplate kNewsPage = {
    .id = kDialogNewsPage,
    .caption = "",
    .style = win::kWsChild | win::kWsVisible,
    .font = "MS Shell Dlg",
    .point_size = 9,
    // The launcher's page area below the tab strip, which the web view fills
    // up to the tab control's frame.
    .width = 316,
    .height = 206,
    .default_button = 0,
    .controls = {{win::ControlKind::kWebView, kBrowser, "", {0, 0, 316, 206}, win::kWsVisible}},
};

bool NetworkAllowed() {
    return settings_values().ConnectNetwork != 0;
}

// The log lines of a page that could not be shown.
void LogNavigateError(const win::NmWebNavigateError& error) {
    log_printf("[Infomation Navigate error]");
    if (error.has_status) log_printf("Status code: %ld", static_cast<long>(error.status));
    const std::string url =
        win::ToNarrow(win::kCodePageShiftJis, win::ToWide(win::kCodePageUtf8, error.url));
    log_printf("URL        : %s", url.c_str());
    log_printf("");
}

// A link that wants a window of its own: web addresses go to the user's
// browser, and the web view opens nothing once the browser took one.
void OnNewWindow(win::NmWebNewWindow& request) {
    const std::string_view url = request.url;
    if (url.rfind("http:", 0) != 0 && url.rfind("https:", 0) != 0) return;
    if (win::ShellOpen(request.url)) request.cancel = true;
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

win::IntPtr NewsPageDlgProc(win::Hwnd dialog, win::Uint message, win::WParam, win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog: {
            PlaceLauncherPage(dialog);
            // Remote pages, the address and every link followed, only with
            // network use allowed. The page keeps the background it paints.
            const std::string url = news_page_url();
            if (!url.empty())
                win::NavigateWebView(win::GetDlgItem(dialog, kBrowser), news_page_target(url),
                                     NetworkAllowed());
            return 1;
        }
        case kMsgNewsPageDpiChanged:
            // The web view draws at the scale of the monitor it is on: no
            // zoom of ours to apply.
            return 1;
        case win::kWmNotify: {
            auto* header = reinterpret_cast<win::NmHdr*>(lparam);
            if (header == nullptr || header->id != kBrowser) return 0;
            if (header->code == win::kWvnNavigateError) {
                LogNavigateError(*reinterpret_cast<win::NmWebNavigateError*>(header));
                return 1;
            }
            if (header->code == win::kWvnNewWindow) {
                OnNewWindow(*reinterpret_cast<win::NmWebNewWindow*>(header));
                return 1;
            }
            return 0;
        }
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
