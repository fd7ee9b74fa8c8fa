// The online group of the start-up settings page: network use, the update
// check at start-up, the stored account and the login test, which runs on a
// thread of its own and hands its result back to the page's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kConnectNetworkBox = 1287;
inline constexpr int kAutoUpdateBox = 1288;
inline constexpr int kUserNameLabel = 1289;
inline constexpr int kUserNameEdit = 1290;
inline constexpr int kPasswordLabel = 1291;
inline constexpr int kPasswordEdit = 1292;
inline constexpr int kAccountClearButton = 1293;
inline constexpr int kLoginTestButton = 1294;

// Posted to the page when the login thread has its result.
inline constexpr win::Uint kMsgLoginDone = win::kWmUser + 0x60;
// An edit lost the keyboard focus (a notification code of kWmCommand).
inline constexpr win::Word kEnKillFocus = 0x0200;

// The characters a user name or password keeps.
inline constexpr std::size_t kAccountFieldChars = 80;

// The stored account: "username=" + encoded name + "&password=" + encoded
// password with its terminating zero, zipped with level 6. Empty when it
// cannot be zipped. Texts are code page 932, each cut to 80 characters.
std::vector<std::uint8_t> EncodeUserAccount(std::wstring_view user, std::wstring_view password);

struct user_account_t {
    std::string user, password;  // code page 932
};
// The name and password of a stored account; none when it cannot be
// unzipped. A missing field is empty.
std::optional<user_account_t> DecodeUserAccount(std::span<const std::uint8_t> stored);

// A login reply: the status (-1 without a first token), the message and at
// most 128 name/value pairs from the lines after the first.
struct login_reply_t {
    int status = -1;
    std::string message = "Error";
    std::vector<std::pair<std::string, std::string>> params;
};
login_reply_t ParseLoginReply(std::string_view reply);

// Whether the last login test succeeded since the account last changed.
bool logged_in();

void RefreshOnlineGroup(win::Hwnd page);
// Hides and disables the account controls (the stored account stays in use).
void HideAccountControls(win::Hwnd page);
// The group's commands; true when the command was the group's.
bool OnOnlineCommand(win::Hwnd page, int id, int code);
// The page's reset: network use and the update check on, both written.
void ResetOnlineGroup(win::Hwnd page);
// The login thread's result reached the page: the login parameters, the
// flag, the message box and the button.
void OnLoginDone(win::Hwnd page);
// The page is going: waits for a running login test and takes its result.
void CloseOnlineGroup(win::Hwnd page);

void reset_online_settings_for_testing();

}  // namespace app
