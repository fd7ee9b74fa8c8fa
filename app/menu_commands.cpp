// The main menu, its states and the command table.
#include "app/menu_commands.h"

#include <filesystem>

#include "app/about_dialog.h"
#include "app/dialog_box_mode.h"
#include "app/disguise.h"
#include "app/emergency_dialog.h"
#include "app/game_services.h"
#include "app/loop_flags.h"
#include "app/main_window.h"
#include "app/screen_mode.h"
#include "app/screenshot.h"
#include "app/screenshot_upload.h"
#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "app/startup.h"
#include "core/input_device.h"
#include "core/registry_values.h"
#include "core/version_info.h"
#include "platform/ui/message_box.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/shell_open.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "platform/win/format.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_accelerators.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "vlib/path_table.h"

namespace app {
namespace {

using win::Menu;
using win::MenuItem;

// File menu positions.
constexpr std::size_t kPosLoad = 0;
// Positions count the separators too, which stand at 2, 5 and 7 in the File menu that LoadMainMenu
// builds. An entry inserted or removed there shifts the positions after it, and UpdateMenuStates
// would then enable the wrong entries.
constexpr std::size_t kPosSave = 1;
constexpr std::size_t kPosQuickLoad = 3;
constexpr std::size_t kPosQuickSave = 4;
constexpr std::size_t kPosTitle = 6;
constexpr std::size_t kPosQuit = 8;

// The question asked before leaving full screen for another program.
constexpr const char* kLeaveFullScreenCaption = "警告！";
constexpr const char* kLeaveFullScreenText =
    "フルスクリーンモードが解除されますがよろしいですか？\n"
    "動作が不安定になることがありますのでセーブをお奨めします。";

// The full-screen pop-up's root menu and the copy it opens.
std::shared_ptr<Menu> g_popup_root;
// Points into the tree that g_popup_root owns, so the two are set and cleared together.
Menu* g_popup = nullptr;
// True from a successful post of kCommandShowPopup until HandleMenuCommand takes that command up.
bool g_popup_requested = false;

// Web addresses of the two link items (placeholders).
constexpr const char* kMakerSite = "https://www.example.invalid/";
constexpr const char* kProductPage = "https://www.example.invalid/solvenk/";

MenuItem Item(int id, const char* text) {
    return MenuItem{id, text, false, true, nullptr};
}
MenuItem Separator() {
    return MenuItem{};
}
// Entries that open a sub-menu share the id 0 and cannot be told apart by command. That is why the
// load and save entries are enabled by position.
MenuItem Sub(const char* text, std::shared_ptr<Menu> menu) {
    return MenuItem{0, text, false, true, std::move(menu)};
}

// The slot items "00" to "99" (ids first to first + 99) in ten groups of
// ten, named "<group> &1" to "<group> 1&0".
std::shared_ptr<Menu> SlotMenu(const char* group, int first) {
    // With `first` 40400, the fourth group (g = 3) is named "<group> &4" and holds "30" to "39"
    // with the ids 40430 to 40439.
    auto menu = std::make_shared<Menu>();
    for (int g = 0; g < 10; ++g) {
        auto items = std::make_shared<Menu>();
        for (int i = g * 10; i < g * 10 + 10; ++i)
            items->items.push_back(Item(first + i, win::Format("%02d", i).c_str()));
        // The tenth group takes 0 as its access key, because "&10" would claim the 1 that already
        // belongs to the first group.
        const std::string number = g < 9 ? win::Format("&%d", g + 1) : std::string("1&0");
        menu->items.push_back(Sub((std::string(group) + " " + number).c_str(), std::move(items)));
    }
    return menu;
}

// A slot's load or save item: its text and, when the menu has the item, its
// state and default mark.
void UpdateSlotItem(Menu& menu, int command, const slot_menu_item_t& item, bool enabled) {
    if (!menu.SetText(command, item.text)) return;
    menu.Enable(command, enabled);
    menu.SetDefault(command, item.is_default);
}

// The load groups and the group "ロード項目 &Auto" with the automatic slots
// "100" to "109" and the interrupt slot "中断".
std::shared_ptr<Menu> LoadSlotMenu() {
    // An id minus 40200 is the slot number: "100" to "109" become 40300 to 40309 and the interrupt
    // item 40310 is slot 110. HandleMenuCommand's range for load commands ends at the same 40310.
    std::shared_ptr<Menu> menu = SlotMenu("ロード項目", 40200);
    auto automatic = std::make_shared<Menu>();
    for (int i = 100; i < 110; ++i)
        automatic->items.push_back(Item(40200 + i, win::Format("%d", i).c_str()));
    automatic->items.push_back(Item(40310, "中断"));
    menu->items.push_back(Sub("ロード項目 &Auto", std::move(automatic)));
    return menu;
}

// In full screen, asks before leaving it; false when the player said No.
bool LeaveFullScreenFirst() {
    // In a window there is nothing to leave, so the answer is true without a question. Otherwise
    // No is the default button, and any result but Yes keeps full screen and makes the caller drop
    // its command.
    if (windowed_flag() != 0) return true;
    if (win::ShowMessageBox(kLeaveFullScreenCaption, kLeaveFullScreenText,
                            kMbYesNo | kMbIconExclamation | kMbDefButton2) != kIdYes)
        return false;
    _ChangeScreen(0);
    return true;
}

// Re-reads the input state after a dialog, or clears it while paused.
void RefreshInput() {
    vessik::core::input_device().refresh(loop_flags().pause != 0);
}

// The web-link commands; false for any other command.
bool OpenLinkCommand(int command) {
    const char* target = command == 41021 ? kMakerSite : command == 41022 ? kProductPage : nullptr;
    if (target == nullptr) return false;
    // From here on the command is known to be a link, so the result is true even when nothing is
    // opened. A disguise on screen suppresses the link without any question.
    if (active_disguise() != nullptr) return true;
    if (!LeaveFullScreenFirst()) return true;
    win::ShellOpen(target);
    return true;
}

bool SaveLoadByCommand(int command, int ask, int notice_threshold) {
    return title_menus().save_load_by_command(command, ask, notice_threshold);
}

void ToggleBattleText(win::Hwnd window) {
    settings_values_t& settings = settings_values();
    settings.BtlTextVisible = settings.BtlTextVisible != 0 ? 0 : 1;
    // Turned on, it is stored only when the value already exists.
    if (settings.BtlTextVisible == 0 || registry_value_exists(L"main", "BtlTextVisible") != 0)
        write_registry_dword(static_cast<win::Dword>(settings.BtlTextVisible), L"main",
                             "BtlTextVisible");
    // Posted rather than sent, so the window gets the message from its queue after this command
    // has returned.
    win::PostMessage(window, kMsgSettingsChanged, 0, 0);
}

// HandleMenuCommand passes 1, 3 or 0 here, the same numbers that UpdateMenuStates compares with
// the current format to place the check mark.
void SetCaptureFormat(std::int32_t format) {
    settings_values().CaptureFormat = format;
    write_registry_dword_if_changed(static_cast<win::Dword>(format), 3, L"main", "CaptureFormat");
}

}  // namespace

// Each call builds a new tree, so preparing or extending one menu leaves the menus from other
// calls as they were.
std::shared_ptr<Menu> LoadMainMenu() {
    auto file = std::make_shared<Menu>();
    file->items = {Sub("ロード(&L)", LoadSlotMenu()),
                   Sub("セーブ(&S)", SlotMenu("セーブ項目", 40400)),
                   Separator(),
                   Item(41000, "クイックロード(&R)"),
                   Item(41001, "クイックセーブ(&W)"),
                   Separator(),
                   Item(41002, "タイトルに戻る(&T)"),
                   Separator(),
                   Item(41003, "終了(&X)\tAlt+F4")};
    auto game = std::make_shared<Menu>();
    game->items = {Item(41017, "早送りモード(&S)\tF3"),
                   Item(41018, "自動送りモード(&A)\tF4"),
                   Item(41019, "読み返し(&L)\tF5"),
                   Item(41020, "システムメニュー(&M)\tF6"),
                   Separator(),
                   Item(41050, "環境設定(&E)...")};
    auto screen = std::make_shared<Menu>();
    auto format = std::make_shared<Menu>();
    format->items = {Item(41007, "&JPEG"), Item(41008, "&PNG")};
    screen->items = {Item(41004, "画面モード切替(&F)\tAlt+Enter"),
                     Separator(),
                     Item(41005, "画像を保存する(&S)\tF12"),
                     Item(41006, "画像を保存して投稿する(&P)...\tCtrl+F12"),
                     Sub("画像形式(&T)", format),
                     Item(41010, "画像フォルダを開く(&D)"),
                     Separator(),
                     Item(41027, "画面偽装(&D)\tF1")};
    auto help = std::make_shared<Menu>();
    help->items = {Item(41028, "マニュアル(&M)"),           Item(41023, "(&U)"),
                   Item(41021, "公式サイトへ移動(&O)"),     Item(41022, "製品のページへ移動(&P)"),
                   Item(41026, "サポートメールを送る(&S)"), Separator(),
                   Item(41029, "バージョン情報(&A)")};
    auto menu = std::make_shared<Menu>();
    menu->items = {Sub("ファイル(&F)", file), Sub("ゲーム(&G)", game), Sub("画面(&S)", screen),
                   Sub("ヘルプ(&H)", help)};
    return menu;
}

void PrepareMainMenu(Menu& menu) {
    menu.Delete(41028);
    menu.Delete(41023);
    // Both texts from LoadMainMenu are replaced whole, access key included: a company name "X"
    // gives "Xへ移動(&O)".
    menu.SetText(41021, win::Format("%sへ移動%s", app_company_name(), "(&O)"));
    menu.SetText(41022, win::Format("%sのページへ移動%s", app_product_name(), "(&P)"));
}

std::shared_ptr<Menu> BuildFullScreenPopup() {
    std::shared_ptr<Menu> copy = LoadMainMenu();
    PrepareMainMenu(*copy);
    copy->items.push_back(Separator());
    copy->items.push_back(Item(kCommandPopupReturn, win::Format("%s(&R)", "もどる").c_str()));
    auto root = std::make_shared<Menu>();
    root->items.push_back(Sub("Menu", std::move(copy)));
    return root;
}

void EnsureFullScreenPopup() {
    if (g_popup_root) return;
    g_popup_root = BuildFullScreenPopup();
    // The root has a single entry, and its sub-menu is the copy that gets shown. The pointer stays
    // good for as long as g_popup_root holds the tree.
    g_popup = g_popup_root->items[0].submenu.get();
}

void RequestFullScreenPopup(win::Hwnd window) {
    EnsureFullScreenPopup();
    if (g_popup_requested) return;
    // The flag is set only if the post succeeded. After a failed post the next call tries again
    // instead of waiting for a command that will not come.
    g_popup_requested = win::PostMessage(window, win::kWmCommand, kCommandShowPopup, 0) != 0;
}

// A kCommandShowPopup that is still queued may arrive after this. HandleMenuCommand then finds
// g_popup null and shows nothing, and a later request builds the menu anew.
void DestroyFullScreenPopup() {
    g_popup_root.reset();
    g_popup = nullptr;
    g_popup_requested = false;
}

Menu* full_screen_popup() {
    return g_popup;
}

void RegisterMainAccelerators() {
    using win::Accel;
    // The entries name virtual keys, so 'I' stands for the key itself and not for a typed
    // character.
    constexpr win::Byte v = win::kFVirtKey;
    // Function keys have consecutive codes, so f(1) is VK_F1 + 0 and f(12) is VK_F12.
    auto f = [](int n) { return static_cast<win::Word>(win::kVkF1 + n - 1); };
    // F7 to F11 send 41011 to 41015, which have no entry in the menu from LoadMainMenu;
    // HandleMenuCommand passes them to _OpenConfig.
    win::RegisterAcceleratorResource(
        103,
        {Accel{v, f(1), 41027}, Accel{v, f(3), 41017}, Accel{v, f(4), 41018}, Accel{v, f(5), 41019},
         Accel{v, f(6), 41020}, Accel{v, f(7), 41011}, Accel{v, f(8), 41012}, Accel{v, f(9), 41013},
         Accel{v, f(10), 41014}, Accel{v, f(11), 41015}, Accel{v, f(12), 41005},
         Accel{v | win::kFControl, f(12), 41006}, Accel{v | win::kFShift, 'I', 41016},
         Accel{v | win::kFAlt, f(4), 41003},
         Accel{v | win::kFAlt, static_cast<win::Word>(win::kVkReturn), 41004}});
    win::RegisterAcceleratorResource(kDisguiseAcceleratorsId, {Accel{v, f(1), 41027}});
}

// The index in `items` is the slot number. Element 7 updates 40207 and 40407; element 100 updates
// 40300, while its save id 40500 has no item and is passed over.
void UpdateSlotItems(Menu& menu, const std::vector<slot_menu_item_t>& items) {
    for (std::size_t slot = 0; slot < items.size(); ++slot) {
        const slot_menu_item_t& item = items[slot];
        UpdateSlotItem(menu, 40200 + static_cast<int>(slot), item, item.load_enabled);
        UpdateSlotItem(menu, 40400 + static_cast<int>(slot), item, item.save_enabled);
    }
}

void UpdateMenuStates(Menu& menu, Menu& popup, const menu_context_t& context,
                      const scenario_flags_t& scenario, const menu_stack_t& stack) {
    menu.SetText(41004, win::Format("%s\tAlt+Enter", context.full_screen ? "ウィンドウ表示にする"
                                                                         : "フルスクリーンにする"));
    menu.Check(41017, scenario.skip_mode);
    menu.Check(41018, scenario.auto_mode);
    menu.Check(41027, context.disguise_active);
    // With format 0 neither of the two format items that LoadMainMenu builds is checked.
    menu.Check(41007, context.capture_format == 1);
    menu.Check(41008, context.capture_format == 3);
    menu.Check(41009, context.capture_format == 0);
    if (context.disguise_active) {
        // The whole pop-up is disabled first and the listed commands are enabled afterwards. In
        // the other order, quitting and ending the disguise would be disabled again when they
        // belong to this pop-up. The game's own rules below are not looked at.
        for (std::size_t i = 0; i < popup.items.size(); ++i) popup.EnableByPosition(i, false);
        for (int id : {41003, 41027, 41032}) menu.Enable(id, true);
        return;
    }
    // Undoes what an earlier opening under a disguise disabled. The rules below then set the
    // entries they name, and an entry without a rule stays enabled.
    for (std::size_t i = 0; i < popup.items.size(); ++i) popup.EnableByPosition(i, true);
    // False while a message box is open, which blocks the slots, the return to the title, the
    // backlog, the system menu and the settings together.
    const bool base = !stack.message_box_open;
    const bool no_slots = !stack.save_load_menu_open;
    // The file menu is the first entry of the menu; its entries go by position.
    if (!menu.items.empty() && menu.items[0].submenu) {
        Menu& file = *menu.items[0].submenu;
        file.EnableByPosition(kPosLoad, base && scenario.load_allowed && no_slots);
        file.EnableByPosition(kPosSave, base && scenario.save_allowed && no_slots);
        file.EnableByPosition(kPosQuickLoad,
                              base && scenario.load_allowed && no_slots && stack.quick_save_exists);
        file.EnableByPosition(kPosQuickSave, base && scenario.save_allowed && no_slots);
        file.EnableByPosition(kPosTitle, base && scenario.title_allowed);
        // Does not depend on `base`: quitting stays possible while another message box is open,
        // but not while the quit question itself is showing.
        file.EnableByPosition(kPosQuit, !stack.quit_question_open);
    }
    const bool script_idle = context.top_process_is_script && stack.empty && no_slots;
    menu.Enable(41019, base && script_idle && !scenario.state_flag_1 && !scenario.state_flag_2 &&
                           scenario.backlog_entries >= 1);
    menu.Enable(41020, base && stack.can_open_system_menu);
    menu.Enable(41050, base);
    // The conditions for starting a mode. They are kept apart from the test whether it is already
    // on, because a running mode has to stay switchable when they no longer hold.
    const bool auto_rule =
        script_idle && !scenario.state_flag_1 && !scenario.backlog_open && context.menus_idle;
    // Automatic mode can be switched off whenever it is on; auto_rule matters only for switching
    // it on.
    menu.Enable(41018, scenario.auto_mode || auto_rule);
    // Skipping follows the same pattern, but starting it also needs skip_blocked to be false.
    menu.Enable(41017, scenario.skip_running || (auto_rule && !scenario.skip_blocked));
    menu.Enable(41027, context.can_show_disguise);
    menu.Enable(41004, !context.full_screen);
    menu.Enable(41006,
                context.connect_network && context.user_account_stored && scenario.upload_allowed);
}

// Menu choices arrive with a high word of 0 and accelerators with 1, so both give mode 0; only the
// two marked values give another. For example, 0x7F009D08 is command 40200 (0x9D08) with mode 1.
int SlotCommandMode(win::WParam wparam) {
    const win::Word high = win::HiWord(wparam);
    if (high == 0x7F01) return -1;
    if (high == 0x7F00) return 1;
    return 0;
}

// Commands go through two tables. The first also works under a disguise; the second is reached
// only without one, so a new command's place decides whether a disguise blocks it.
bool HandleMenuCommand(win::Hwnd window, win::WParam wparam) {
    const int command = win::LoWord(wparam);
    const bool disguise = active_disguise() != nullptr;
    switch (command) {
        case 41003:
            // Sent, not posted: WM_CLOSE is handled before this returns, and the window handle is
            // not used afterwards.
            win::SendMessage(window, win::kWmClose, 0, 0);
            return true;
        case 41005:
            shell_sound().play_system_sound("se005");
            SaveScreenshot(nullptr);
            return true;
        case 41006: {
            shell_sound().play_system_sound("se005");
            std::wstring path;
            // The path is used only when the screenshot succeeded. Menu states are refreshed when
            // a pop-up opens and may be out of date by now, so the upload permission is asked for
            // again; without it the picture is still saved.
            if (SaveScreenshot(&path) && scenario().flags().upload_allowed)
                OpenScreenshotUpload(window, win::ToNarrow(win::kCodePageThreadAnsi, path));
            return true;
        }
        case 41007:
            SetCaptureFormat(1);
            return true;
        case 41008:
            SetCaptureFormat(3);
            return true;
        case 41009:
            SetCaptureFormat(0);
            return true;
        case 41021:
        case 41022:
            return OpenLinkCommand(command);
        case 41026:
            if (!LeaveFullScreenFirst()) return true;
            SendSupportMail();
            return false;
        case 41027:
        case 41032:
            // 41027 switches either way, while 41032 can only end a disguise: without one it
            // counts as handled and does nothing.
            if (command == 41032 && !disguise) return true;
            if (DisguiseAvailable()) ToggleDisguise();
            // Asked again because the toggle may have changed the answer stored in `disguise`. The
            // pause ends only once no disguise is left, and it has to be cleared before
            // RefreshInput, which passes the pause state on to the input device.
            if (active_disguise() == nullptr) {
                loop_flags().pause = 0;
                CloseInputMethod(window);
            }
            RefreshInput();
            return true;
        case kCommandShowPopup:
            // The chosen command arrives as a posted WM_COMMAND.
            g_popup_requested = false;
            if (g_popup == nullptr) return false;
            shell_sound().play_system_sound("se001");
            // This call and the one with false below enclose the menu, so an exit added between
            // them must not skip the second. The pointer is read just before tracking and the menu
            // is centred on it horizontally.
            EnableDialogBox(true);
            {
                const win::Point at = win::GetCursorPos();
                win::TrackPopupMenuEx(*g_popup, win::kTpmCenterAlign | win::kTpmNoAnimation, at.x,
                                      at.y, window);
            }
            EnableDialogBox(false);
            return false;
        case kCommandPopupReturn:
            shell_sound().play_system_sound("se002");
            return false;
        // Handled above the disguise test, so game code can change the setting while a disguise is
        // up.
        case kCommandBattleText:
            ToggleBattleText(window);
            return true;
        default:
            break;
    }
    // Everything below does nothing while a disguise window is active.
    if (disguise) return false;
    // Covers load slots 0 to 110 and save slots 0 to 99. 40237, for example, is a load from slot
    // 37, with its mode taken from the high word.
    if ((command >= 40200 && command <= 40310) || (command >= 40400 && command <= 40499)) {
        SaveLoadByCommand(command, SlotCommandMode(wparam), 0);
        return true;
    }
    switch (command) {
        case 41000:
            // Quick load and quick save are the commands of slot 00 with a fixed mode: 1 for
            // loading here and -1 for saving below, the values SlotCommandMode gives for its two
            // marked high words.
            SaveLoadByCommand(40200, 1, -1);
            return true;
        case 41001:
            SaveLoadByCommand(40400, -1, -1);
            return true;
        case 41002:
            title_menus().ask_return_to_title();
            return true;
        case 41004:
            // The rectangle is recorded first, while the window still has its place and size from
            // before the mode change.
            SaveWindowRect();
            ToggleScreenMode();
            return false;
        case 41010:
            if (!LeaveFullScreenFirst()) return true;
            {
                std::error_code ignored;
                const std::filesystem::path folder = win::ToHostPath(
                    std::wstring_view(CPathTable::GetW(user_path_category::kUserFile, L"ss")));
                // The folder may not exist before something is saved there, so it is created
                // before the shell is asked to open it. The error_code form keeps a failure from
                // throwing, and an existing folder is not an error.
                std::filesystem::create_directories(folder, ignored);
                win::ShellOpen(folder.string());
            }
            return true;
        case 41011:
        case 41012:
        case 41013:
        case 41014:
        case 41015:
        case 41050:
        case 41051:
            // The command itself is passed on, so one call serves the settings item and the keys
            // F7 to F11. The input state is read again because keys may have changed while the
            // dialog was open.
            _OpenConfig(command);
            RefreshInput();
            return true;
        case 41016:
            // The function returns a reference, so the assignment flips the stored flag directly.
            frame_info_enabled() = !frame_info_enabled();
            return false;
        case 41017:
            scenario().toggle_skip_mode();
            return true;
        case 41018:
            scenario().toggle_auto_mode();
            return true;
        case 41019:
            scenario().open_backlog();
            return true;
        case 41020: {
            // Checked when the command runs, since the permission may have changed after the menu
            // states were last set.
            if (!scenario().flags().system_menu_allowed) return true;
            const bool opened = title_menus().toggle_system_menu();
            // The result tells which way the toggle went, so opening and closing get different
            // sounds.
            shell_sound().play_system_sound(opened ? "se001" : "se003");
            return true;
        }
        case 41029:
            EnableDialogBox(true);
            AboutDialog(window);
            EnableDialogBox(false);
            RefreshInput();
            return true;
        case 41036:
            scenario().restart();
            return true;
        default:
            // Any other command is a save-and-load request.
            SaveLoadByCommand(command, SlotCommandMode(wparam), 0);
            return true;
    }
}

}  // namespace app
