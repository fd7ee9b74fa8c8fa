// The online group: settings, the stored account and the login test.
#include "app/online_settings.h"

#include <cstring>
#include <mutex>
#include <thread>

#include "app/game_server.h"
#include "app/http_text.h"
#include "app/settings_values.h"
#include "app/shell_queries.h"
#include "app/startup.h"
#include "app/update_check.h"
#include "core/registry_values.h"
#include "platform/ui/message_box.h"
#include "platform/win/code_page.h"
#include "platform/win/local_alloc.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "vlib/zip.h"

namespace app {
namespace {

constexpr int kZipLevel = 6;
// Bounds the text before zipping, terminating zero included. Two names of 80 characters fit even
// at two bytes a character and three letters a byte: 9 + 480 + 10 + 480 = 979.
constexpr std::size_t kAccountTextLimit = 1024;
constexpr std::size_t kMaxLoginParams = 128;
constexpr int kStatusWelcome = 100;
constexpr win::Uint kMbIconQuestion = 0x20;

const char* const kConnectionFailedText =
    "サーバーとの接続に失敗しました。\nネットワーク接続に異常がなければ\n"
    "しばらく間を空けてから試してみてください。";

// The controls that follow "ConnectNetwork".
constexpr int kNetworkControls[] = {kAutoUpdateBox,  kUserNameLabel, kPasswordLabel,
                                    kUserNameEdit,   kPasswordEdit,  kAccountClearButton,
                                    kLoginTestButton};
// The network controls without the update box, which stays visible when the account is hidden.
constexpr int kAccountControls[] = {kUserNameLabel, kUserNameEdit,       kPasswordLabel,
                                    kPasswordEdit,  kAccountClearButton, kLoginTestButton};

// What the login thread hands back: whether the request was answered, and
// the parsed reply.
struct login_outcome_t {
    // False when the request itself failed; the reply then keeps its default values and
    // ApplyOutcome does not use it.
    bool answered = false;
    login_reply_t reply;
};

// Shared by the page's thread and the login thread. Only the outcome crosses between them, so only
// it needs the lock; the thread object is started and joined on the page's side.
struct login_state_t {
    std::mutex lock;
    std::thread thread;
    bool running = false;  // main thread only
    // Filled by LoginThread and emptied by TakeOutcome, so one result is applied once.
    std::optional<login_outcome_t> outcome;
};

login_state_t& login_state() {
    // A std::thread destroyed while still joinable ends the program, so a running test has to be
    // joined before this object goes; CloseOnlineGroup does that.
    static login_state_t state;
    return state;
}

// Set by a reply with status 100, cleared when the account is stored or cleared.
bool g_logged_in = false;

// Overwrites a buffer that held an account before it is freed.
void Wipe(void* data, std::size_t size) {
    // The volatile access keeps the compiler from dropping writes to memory that is not read
    // again.
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

void Wipe(std::string& text) {
    // The bytes go first: after clear() the size would be 0 and nothing would be overwritten.
    Wipe(text.data(), text.size());
    text.clear();
}

// The name is passed with its "=". The value is cut at the next '&' before it is decoded, so an
// encoded '&' inside a name does not end it: "username=a%26b&password=c" gives "a&b". A missing
// field gives an empty text.
std::string FieldOf(std::string_view text, std::string_view name) {
    const std::size_t at = text.find(name);
    if (at == std::string_view::npos) return {};
    std::string_view value = text.substr(at + name.size());
    value = value.substr(0, value.find('&'));
    return UrlDecode(value);
}

std::string EditText(win::Hwnd page, int id) {
    std::wstring wide = win::GetWindowTextW(win::GetDlgItem(page, id));
    // Cut while still wide, so that the limit counts characters and a two-byte character of code
    // page 932 is not split.
    if (wide.size() > kAccountFieldChars) wide.resize(kAccountFieldChars);
    std::string text = win::ToNarrow(win::kCodePageShiftJis, wide);
    Wipe(wide.data(), wide.size() * sizeof(wchar_t));
    return text;
}

void Enable(win::Hwnd page, int id, bool enabled) {
    if (const win::Hwnd control = win::GetDlgItem(page, id)) win::EnableWindow(control, enabled);
}

void SetLoginButtonText(win::Hwnd page) {
    win::SetDlgItemTextA(page, kLoginTestButton,
                         login_state().running ? "ログイン中です…" : "ログインテスト");
}

void WaitForLoginTest(win::Hwnd page);

// Runs when either edit loses the focus and stores both fields together, since they share one
// registry value.
void StoreAccount(win::Hwnd page) {
    // The login thread reads the stored account: it finishes first.
    WaitForLoginTest(page);
    std::string user = EditText(page, kUserNameEdit);
    std::string password = EditText(page, kPasswordEdit);
    settings_values().UserAccount = EncodeUserAccount(
        win::ToWide(win::kCodePageShiftJis, user), win::ToWide(win::kCodePageShiftJis, password));
    Wipe(user);
    Wipe(password);
    const std::vector<std::uint8_t>& stored = settings_values().UserAccount;
    write_registry_value(L"main", win::kHkeyCurrentUser, "UserAccount", win::kRegBinary,
                         stored.data(), static_cast<win::Dword>(stored.size()));
    // Cleared last: WaitForLoginTest may just have set the flag for the account that is being
    // replaced.
    g_logged_in = false;
}

void ClearAccount(win::Hwnd page) {
    if (win::ShowMessageBox("確認", "本当にクリアしても良いですか？",
                            kMbYesNo | kMbIconQuestion | kMbDefButton2) != kIdYes)
        return;
    // The running test is taken before anything is cleared; otherwise its late result would bring
    // back the parameters and the flag of the removed account.
    WaitForLoginTest(page);
    settings_values().UserAccount.clear();
    delete_registry_value(win::kHkeyCurrentUser, L"main", "UserAccount");
    set_login_params({});
    g_logged_in = false;
    win::SetDlgItemTextA(page, kUserNameEdit, "");
    win::SetDlgItemTextA(page, kPasswordEdit, "");
}

// The thread's body: asks the server and hands the result to the page.
void LoginThread(win::Hwnd page) {
    login_outcome_t outcome;
    std::string reply;
    // A return of 0 counts as no answer, and the outcome is handed over with answered still false.
    if (_RequestGameServer("../login.html", "", &reply) != 0) {
        outcome.answered = true;
        outcome.reply = ParseLoginReply(reply);
    }
    {
        // The outcome is in place before the message is posted, so the page finds it when the
        // message arrives. The block releases the lock before posting.
        std::lock_guard hold(login_state().lock);
        login_state().outcome = std::move(outcome);
    }
    win::PostMessage(page, kMsgLoginDone, 0, 0);
}

void StartLoginTest(win::Hwnd page) {
    login_state_t& state = login_state();
    if (state.running) return;
    // A finished thread stays joinable until it is joined, and assigning a new thread over a
    // joinable one ends the program.
    if (state.thread.joinable()) state.thread.join();
    // Set before the button's text is changed, because SetLoginButtonText chooses the text by this
    // flag.
    state.running = true;
    Enable(page, kLoginTestButton, false);
    SetLoginButtonText(page);
    state.thread = std::thread(LoginThread, page);
}

// Takes a finished thread's result; false while none is there.
std::optional<login_outcome_t> TakeOutcome() {
    login_state_t& state = login_state();
    std::optional<login_outcome_t> outcome;
    {
        std::lock_guard hold(state.lock);
        outcome = std::move(state.outcome);
        // A moved-from optional still counts as holding a value; without the reset a second call
        // would take an empty result.
        state.outcome.reset();
    }
    // The join is outside the lock and short: a thread that has stored its outcome has only its
    // message left to post.
    if (outcome && state.thread.joinable()) state.thread.join();
    if (outcome) state.running = false;
    return outcome;
}

// Applies a result: the parameters and the flag always, the box and the
// button only with a page.
void ApplyOutcome(win::Hwnd page, login_outcome_t outcome) {
    // Without an answer the earlier parameters and flag stay. With one the parameters are replaced
    // whatever the status, but only status 100 sets the flag.
    if (outcome.answered) {
        set_login_params(std::move(outcome.reply.params));
        if (outcome.reply.status == kStatusWelcome) g_logged_in = true;
    }
    // CloseOnlineGroup waits with a null page, so a result taken at the end changes the state
    // without opening a box.
    if (page == nullptr) return;
    if (!outcome.answered) {
        win::ShowMessageBox("エラー", kConnectionFailedText, kMbOk);
    } else {
        win::ShowMessageBox(
            outcome.reply.status == kStatusWelcome ? "ログインに成功しました" : "エラー",
            outcome.reply.message.c_str(), kMbOk);
    }
    // The network setting may have been switched off or the control hidden while the test ran, so
    // the button is enabled under the same conditions as in RefreshOnlineGroup.
    Enable(page, kLoginTestButton,
           settings_values().ConnectNetwork != 0 &&
               win::IsWindowVisible(win::GetDlgItem(page, kLoginTestButton)) != 0);
    SetLoginButtonText(page);
}

// Waits for a running login test and takes its result as its message
// would.
void WaitForLoginTest(win::Hwnd page) {
    login_state_t& state = login_state();
    if (!state.running) return;
    // After the join the outcome is certain to be stored, and TakeOutcome has no thread left to
    // join. The message the thread posted still arrives later, but OnLoginDone then finds no
    // outcome and does nothing.
    if (state.thread.joinable()) state.thread.join();
    if (std::optional<login_outcome_t> outcome = TakeOutcome())
        ApplyOutcome(page, std::move(*outcome));
    state.running = false;
}

}  // namespace

// User "ab" and password "c" give "username=ab&password=c", 22 characters, zipped as 23 bytes with
// the zero. A text at the limit or a failed zip leaves the result empty.
std::vector<std::uint8_t> EncodeUserAccount(std::wstring_view user, std::wstring_view password) {
    const auto field = [](std::wstring_view text) {
        std::string narrow =
            win::ToNarrow(win::kCodePageShiftJis, text.substr(0, kAccountFieldChars));
        // Encoding turns '&' and '=' inside a field into escapes, so they cannot be mistaken for
        // the separators that FieldOf looks for.
        std::string encoded = _UrlEncode(narrow);
        Wipe(narrow);
        return encoded;
    };
    std::string user_field = field(user);
    std::string password_field = field(password);
    std::string text = "username=" + user_field + "&password=" + password_field;
    Wipe(user_field);
    Wipe(password_field);
    std::vector<std::uint8_t> stored;
    if (text.size() < kAccountTextLimit) {
        win::Dword total = 0;
        // The size includes the terminating zero, which DecodeUserAccount uses as the end of the
        // text.
        const win::LocalPtr<std::uint8_t> zipped(static_cast<std::uint8_t*>(
            ByteToZip(kZipLevel, text.c_str(), static_cast<win::Dword>(text.size() + 1), &total)));
        if (zipped) stored.assign(zipped.get(), zipped.get() + total);
    }
    Wipe(text);
    return stored;
}

std::optional<user_account_t> DecodeUserAccount(std::span<const std::uint8_t> stored) {
    if (stored.empty()) return std::nullopt;
    win::Dword size = 0;
    win::LocalPtr<char> plain(static_cast<char*>(
        ZipToByte(stored.data(), static_cast<win::Dword>(stored.size()), &size)));
    if (!plain) return std::nullopt;
    // The text ends at its zero, or at the end of what was unzipped.
    const std::string_view text(plain.get(), strnlen(plain.get(), size));
    // The text is a view into the unzipped buffer, so both fields are copied out before the buffer
    // is wiped. The caller wipes the copies, as RefreshOnlineGroup does.
    user_account_t account{FieldOf(text, "username="), FieldOf(text, "password=")};
    Wipe(plain.get(), size);
    return account;
}

// Example: "100 Hello\r\nid=7\r\n" gives status 100, message "Hello" and the pair "id", "7". Lines
// end at '\n', and a '\r' before it is dropped.
login_reply_t ParseLoginReply(std::string_view reply) {
    login_reply_t result;
    const std::size_t first_end = std::min(reply.find('\n'), reply.size());
    std::string_view first = reply.substr(0, first_end);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    const std::size_t blank = first.find_first_of(" \t");
    const std::string_view token = first.substr(0, blank);
    // A first line that is empty or starts with a blank gives the default status -1 and message
    // "Error", and the lines after it are not read.
    if (token.empty()) return result;
    int status = 0;
    bool negative = false;
    std::size_t i = 0;
    // The sign is optional: "-5" gives -5. A token without digits after it, such as "abc" or "-",
    // gives 0 rather than the default -1. "1234567890" is kept as 123456789.
    if (token[0] == '-' || token[0] == '+') negative = token[i++] == '-';
    // Digits past nine are dropped rather than overflowing.
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        if (status < 100000000) status = status * 10 + (token[i] - '0');
    result.status = negative ? -status : status;
    result.message = blank == std::string_view::npos ? "" : std::string(first.substr(blank + 1));
    std::string_view rest = first_end < reply.size() ? reply.substr(first_end + 1) : "";
    // Empty lines are skipped without counting towards the limit; lines after the last accepted
    // pair are ignored.
    while (!rest.empty() && result.params.size() < kMaxLoginParams) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest = end < rest.size() ? rest.substr(end + 1) : "";
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        // Only the first '=' separates: "a=b=c" gives "a" and "b=c". A line without one becomes a
        // name with an empty value.
        result.params.emplace_back(
            std::string(line.substr(0, equals)),
            equals == std::string_view::npos ? "" : std::string(line.substr(equals + 1)));
    }
    return result;
}

bool logged_in() {
    return g_logged_in;
}

void RefreshOnlineGroup(win::Hwnd page) {
    const settings_values_t& s = settings_values();
    win::SendDlgItemMessageA(page, kConnectNetworkBox, win::kBmSetCheck, s.ConnectNetwork != 0, 0);
    win::SendDlgItemMessageA(page, kAutoUpdateBox, win::kBmSetCheck, s.AutoUpdate != 0, 0);
    // A hidden account control stays disabled.
    for (int id : kNetworkControls) {
        const win::Hwnd control = win::GetDlgItem(page, id);
        Enable(page, id, s.ConnectNetwork != 0 && win::IsWindowVisible(control) != 0);
    }
    // With no stored account, or one that cannot be unzipped, the edits keep the text they have.
    if (!s.UserAccount.empty()) {
        std::optional<user_account_t> account = DecodeUserAccount(s.UserAccount);
        if (account) {
            win::SetDlgItemTextA(page, kUserNameEdit, account->user.c_str());
            win::SetDlgItemTextA(page, kPasswordEdit, account->password.c_str());
            Wipe(account->user);
            Wipe(account->password);
        }
    }
    // Has to follow the loop above, which may just have enabled the button again while a test is
    // still running.
    if (login_state().running) Enable(page, kLoginTestButton, false);
    SetLoginButtonText(page);
}

// Hiding is what makes this last: RefreshOnlineGroup and ApplyOutcome enable a control only while
// it is visible.
void HideAccountControls(win::Hwnd page) {
    for (int id : kAccountControls) {
        if (const win::Hwnd control = win::GetDlgItem(page, id)) {
            win::ShowWindow(control, win::kSwHide);
            win::EnableWindow(control, false);
        }
    }
}

// True is returned for the group's controls whatever the notification code, so a code without
// effect here still counts as handled.
bool OnOnlineCommand(win::Hwnd page, int id, int code) {
    settings_values_t& s = settings_values();
    // A box's setting follows its tick, stored unless it stays at its
    // default of 1 with nothing stored.
    const auto store_box = [&](int box, std::int32_t settings_values_t::*field, const char* name) {
        // The setting is changed before the refresh, which sets the ticks and the enabled controls
        // from it.
        s.*field = win::SendDlgItemMessageA(page, box, win::kBmGetCheck, 0, 0) != 0 ? 1 : 0;
        write_registry_dword_if_changed(static_cast<win::Dword>(s.*field), 1, L"main", name);
        RefreshOnlineGroup(page);
    };
    switch (id) {
        case kConnectNetworkBox:
            if (code == win::kBnClicked)
                store_box(kConnectNetworkBox, &settings_values_t::ConnectNetwork, "ConnectNetwork");
            return true;
        case kAutoUpdateBox:
            if (code != win::kBnClicked) return true;
            store_box(kAutoUpdateBox, &settings_values_t::AutoUpdate, "AutoUpdate");
            // Switching the update check on runs it at once if the network is in use. A result of
            // 1 closes the dialog that holds the page, as if it had been cancelled.
            if (s.ConnectNetwork != 0 && s.AutoUpdate != 0 && CheckForUpdate(page) == 1)
                win::EndDialog(win::GetParent(page), kIdCancel);
            return true;
        case kUserNameEdit:
        case kPasswordEdit:
            if (code == kEnKillFocus) StoreAccount(page);
            return true;
        case kAccountClearButton:
            if (code == win::kBnClicked) ClearAccount(page);
            return true;
        case kLoginTestButton:
            if (code == win::kBnClicked) StartLoginTest(page);
            return true;
        default:
            return false;
    }
}

// The stored account is not touched. Both values are written even where none was stored, unlike a
// click on a box.
void ResetOnlineGroup(win::Hwnd page) {
    settings_values_t& s = settings_values();
    s.ConnectNetwork = 1;
    s.AutoUpdate = 1;
    write_registry_dword(1, L"main", "ConnectNetwork");
    write_registry_dword(1, L"main", "AutoUpdate");
    RefreshOnlineGroup(page);
}

void OnLoginDone(win::Hwnd page) {
    // Finds nothing when WaitForLoginTest has already taken the result that this message
    // announced.
    if (std::optional<login_outcome_t> outcome = TakeOutcome())
        ApplyOutcome(page, std::move(*outcome));
}

void CloseOnlineGroup(win::Hwnd) {
    // The page is going: a result still to come is taken without a box.
    WaitForLoginTest(nullptr);
}

void reset_online_settings_for_testing() {
    // Waiting comes first, since the result it takes may set the flag again.
    CloseOnlineGroup(nullptr);
    g_logged_in = false;
}

}  // namespace app
