// The save layer's answers to the shell and the script API.
#include "scenario/save_services.h"

#include "app/game_services.h"
#include "app/shell_sound.h"
#include "scenario/save_game.h"
#include "scenario/slot_table.h"
#include "script/script_hooks.h"

namespace {

// The shell's title, system-menu and save layer. Only the save data is built
// here: the top-level menu stack, the system menu and the quit and restart
// questions belong to the menus, which register over this when they exist;
// until then no menu is open and those calls do nothing.
class save_title_menus_t final : public app::title_menus_i {
public:
    app::menu_stack_t menu_stack() override {
        RefreshSaveSlots(false);
        app::menu_stack_t stack;
        stack.quick_save_exists = slot_table()[0].in_use != 0;
        return stack;
    }
    void save_and_notify(int command, int mode, int argument) override {
        SaveLoadByCommand(command, mode, argument);
    }
    bool ask_quit() override { return false; }
    void ask_return_to_title() override {}
    bool toggle_system_menu() override { return false; }
    void prepare_save_files() override { RestoreInterruptBackup(); }
    std::vector<app::slot_menu_item_t> slot_menu_items() override { return SlotMenuItems(); }
};

// The script API's save slots. The save and load menus are not part of this
// layer yet: they open nothing.
class script_save_slots_t final : public script_hooks::save_slots_i {
public:
    bool save_menu(int, bool) override { return false; }
    bool load_menu(int) override { return false; }
    // A script's -1 stands for the newest automatic slot.
    int current_slot() override {
        if (last_auto_slot() < 0) FindLatestAutoSlot();
        return last_auto_slot();
    }
    void load_script_data(int load_command) override { LoadGameData(load_command); }
};

save_title_menus_t g_title_menus;
script_save_slots_t g_save_slots;

}  // namespace

bool SaveLoadByCommand(int command, int, int) {
    if (SaveCommandSlot(command) >= 0) {
        SaveGameData(command, /*overwrite_allowed=*/true);
        return false;
    }
    if (LoadCommandSlot(command) >= 0) {
        LoadGameData(command);
        return true;
    }
    app::shell_sound().play_system_sound("se003");
    return false;
}

void register_save_services() {
    app::set_title_menus(&g_title_menus);
    script_hooks::set_save_slots(&g_save_slots);
}
