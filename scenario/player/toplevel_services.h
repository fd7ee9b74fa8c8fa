// The top-level menus as the shell, the script host and the scenario player
// reach them: the menu-stack queries, the system menu's toggle, the restart
// and quit questions, and the save and load menus opened by scripts and the
// button bar. The composition root registers one instance with each seam.
#pragma once

#include "app/game_services.h"
#include "scenario/player/scenario_neighbours.h"
#include "script/script_hooks.h"

namespace vessik {

// Stack queries: linear passes over the menu stack.
bool is_player_menu_open();
bool is_system_menu_open();
bool is_quit_question_open();
bool is_script_save_load_menu_open();
bool can_open_system_menu();
// False when a system menu is already open.
bool open_system_menu();
// Closes the player's menus when the system menu is open (true when it
// closed any), else opens it when allowed (true when it opened).
bool toggle_system_menu();
// The restart question; always true.
bool AskRestart();
// The quit question; nothing while one is open.
void AskQuit();
// The save (or load) menu, player flag set unless a script asks; false
// while a script's save or load menu is open.
bool _SaveMenu(bool from_script, bool option);
bool _LoadMenu(bool from_script);

class toplevel_services_t final : public app::title_menus_i,
                                  public script_hooks::save_slots_i,
                                  public scenario::slot_menus_i {
public:
    // app::title_menus_i
    app::menu_stack_t menu_stack() override;
    bool save_load_by_command(int command, int ask, int notice_threshold) override;
    bool ask_quit() override;
    void ask_return_to_title() override;
    bool toggle_system_menu() override;
    void prepare_save_files() override;
    std::vector<app::slot_menu_item_t> slot_menu_items() override;

    // script_hooks::save_slots_i
    bool save_menu(int kind, bool flag) override;
    bool load_menu(int kind) override;
    int current_slot() override;
    void load_script_data(int load_command) override;

    // scenario::slot_menus_i
    void open_save_menu() override;
    void open_load_menu() override;
};

}  // namespace vessik
