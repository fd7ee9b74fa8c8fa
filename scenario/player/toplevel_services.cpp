// The top-level menus' services to the shell, the script host and the
// scenario player, and the restart and quit questions.
#include "scenario/player/toplevel_services.h"

#include "app/frame_hooks.h"
#include "app/main_window.h"
#include "app/shell_sound.h"
#include "core/version_info.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"
#include "scenario/messages/speaker_voices.h"
#include "scenario/player/message_box.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "scenario/player/system_menu.h"
#include "scenario/saves/save_flows.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_load_menu.h"
#include "scenario/saves/slot_table.h"

namespace vessik {
namespace {

// Tells the rest of the program which top-level menus are open, decides whether another may open,
// and opens the system, save, load, restart and quit menus by pushing them on the shared stack.
// The queries scan that stack afresh on each call and keep no state of their own. A new question
// box takes its player flag from the menus already open, and its answer callback starts the actual
// restart or quit. The service class mostly forwards to these functions and to the save code.
constexpr int kShutdownFlag = 7;

// The Close item of the main window's system menu, greyed while the quit
// question is open.
void enable_close_item(bool enabled) {
    if (win::Menu* menu = win::GetSystemMenu(app::main_window(), false))
        menu->Enable(static_cast<int>(win::kScClose), enabled);
}

void answer_quit(int answer) {
    // Runs on every answer, No included, or Close would stay greyed after the question.
    enable_close_item(true);
    if (answer != ui::kIdYes) return;
    // A spoken farewell is waited for before the quit.
    if (play_system_voice("post_quit", "se001")) {
        const double seconds = _getvoicetime(nullptr);
        // A windowed game vanishes at once, so the farewell is only heard.
        app::frame_device_i* device = app::frame_device();
        if (device != nullptr && device->Windowed()) {
            const win::Rect one_pixel{0, 0, 1, 1};
            win::SetWindowRgn(app::main_window(), &one_pixel, /*redraw=*/1);
        }
        // The wait is posted before the quit, and posted messages are taken in order, so the quit
        // follows the wait. A farewell of 2.5 seconds gives 2500; a zero or negative length gives
        // 0.
        const auto milliseconds = seconds > 0 ? static_cast<win::WParam>(seconds * 1000.0) : 0;
        win::PostMessage(app::main_window(), app::kMsgWait, milliseconds, 1);
    }
    mark_caller_finished();
    win::PostMessage(app::main_window(), app::kMsgQuit, 0, 0);
}

}  // namespace

bool is_player_menu_open() {
    for (const auto& menu : toplevel_menu_stack())
        if (menu->player()) return true;
    return false;
}

bool is_system_menu_open() {
    return is_toplevel_menu_open<system_menu_t>();
}

bool is_quit_question_open() {
    return is_toplevel_menu_open<end_messagebox_t>();
}

bool is_script_save_load_menu_open() {
    for (const auto& menu : toplevel_menu_stack())
        if (!menu->player() && dynamic_cast<const save_load_menu_t*>(menu.get()) != nullptr)
            return true;
    return false;
}

bool can_open_system_menu() {
    if (is_save_load_menu_open()) return false;
    if (is_system_menu_open()) {
        // While a system menu is up, the answer is whether exactly one open menu carries the
        // player flag; two such menus give false.
        int player_menus = 0;
        for (const auto& menu : toplevel_menu_stack())
            if (menu->player()) ++player_menus;
        return player_menus == 1;
    }
    return !_GetSystemFlag(kShutdownFlag);
}

bool open_system_menu() {
    if (is_system_menu_open()) return false;
    push_toplevel_menu(std::make_shared<system_menu_t>());
    return true;
}

bool toggle_system_menu() {
    // Closing does not ask can_open_system_menu; only opening does.
    if (is_system_menu_open()) return close_player_menus(false);
    return can_open_system_menu() && open_system_menu();
}

bool AskRestart() {
    play_system_voice("pre_restart", nullptr);
    // This sound plays whether or not a voice spoke, unlike in AskQuit, where it is only the
    // fallback.
    app::shell_sound().play_system_sound("se001");
    push_toplevel_menu(
        std::make_shared<messagebox_t>(is_player_menu_open(), "タイトルに戻ってもよろしいですか？",
                                       app_description(), ui::kMbYesNo, [](int answer) {
                                           if (answer != ui::kIdYes) return;
                                           // The flag has to be set before the restart, which may
                                           // take down the menus and with them the caller that
                                           // carries it.
                                           mark_caller_finished();
                                           RestartScenario();
                                           play_system_voice("post_restart", "se001");
                                       }));
    return true;
}

void AskQuit() {
    if (is_quit_question_open()) return;
    play_system_voice("pre_quit", "se001");
    auto box = std::make_shared<end_messagebox_t>(is_player_menu_open(),
                                                  "本当に終了してもよろしいですか？",
                                                  app_description(), ui::kMbYesNo, &answer_quit);
    // Greyed only once the box exists; answer_quit enables it again.
    enable_close_item(false);
    push_toplevel_menu(std::move(box));
}

bool _SaveMenu(bool from_script, bool option) {
    // Only a script's menu blocks; a player's save or load menu already on the stack does not.
    if (is_script_save_load_menu_open()) return false;
    auto menu = std::make_shared<save_menu_t>(!from_script, /*retained=*/true, option, -1, 0);
    menu->build(nullptr);
    push_toplevel_menu(menu);
    return true;
}

bool _LoadMenu(bool from_script) {
    if (is_script_save_load_menu_open()) return false;
    auto menu =
        std::make_shared<load_menu_t>(!from_script, /*retained=*/true, /*option=*/false, -1, 0);
    menu->build(nullptr);
    push_toplevel_menu(menu);
    return true;
}

app::menu_stack_t toplevel_services_t::menu_stack() {
    // Slots are refreshed first because the quick-save answer below is read from entry 0 of the
    // slot table.
    RefreshSaveSlots(false);
    app::menu_stack_t stack;
    stack.empty = toplevel_menu_stack().empty();
    stack.message_box_open = is_toplevel_menu_open<messagebox_t>();
    stack.quit_question_open = is_quit_question_open();
    stack.save_load_menu_open = is_save_load_menu_open();
    stack.quick_save_exists = slot_table()[0].in_use != 0;
    stack.can_open_system_menu = can_open_system_menu();
    return stack;
}

std::vector<app::slot_menu_item_t> toplevel_services_t::slot_menu_items() {
    return SlotMenuItems();
}

bool toplevel_services_t::save_load_by_command(int command, int ask, int notice_threshold) {
    return SaveLoadByCommand(command, ask, notice_threshold);
}

bool toplevel_services_t::ask_quit() {
    // Reports true even when a quit question was already open and nothing new was pushed.
    AskQuit();
    return true;
}

void toplevel_services_t::ask_return_to_title() {
    AskRestart();
}

bool toplevel_services_t::toggle_system_menu() {
    // The qualifier picks the free function; without it the method would call itself without end.
    return vessik::toggle_system_menu();
}

void toplevel_services_t::prepare_save_files() {
    RestoreInterruptBackup();
}

bool toplevel_services_t::save_menu(int kind, bool flag) {
    // Any kind other than 0 counts as a script's request, which leaves the player flag off.
    return _SaveMenu(kind != 0, flag);
}

bool toplevel_services_t::load_menu(int kind) {
    return _LoadMenu(kind != 0);
}

int toplevel_services_t::current_slot() {
    return FindCurrentSlot();
}

void toplevel_services_t::load_script_data(int load_command) {
    RequestLoadGameData(load_command);
}

void toplevel_services_t::open_save_menu() {
    // The result is dropped, so a request refused because a script's menu is open passes silently.
    _SaveMenu(/*from_script=*/false, /*option=*/false);
}

void toplevel_services_t::open_load_menu() {
    _LoadMenu(/*from_script=*/false);
}

}  // namespace vessik
