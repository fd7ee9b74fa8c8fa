// The save layer's answers to the top-level menus and the shell.
#include "scenario/save_services.h"

#include "app/shell_sound.h"
#include "scenario/save_game.h"
#include "scenario/save_slot_data.h"
#include "scenario/slot_table.h"

namespace {

// The slot table, saving and loading by command, and the start-up step of
// the save files, as the menus and the shell reach them.
class save_slot_data_t final : public vessik::save_slot_data_i {
public:
    void UpdateSlotMenu() override { RefreshSaveSlots(false); }
    bool SaveLoadByCommand(int command, int mode, int argument) override {
        return ::SaveLoadByCommand(command, mode, argument);
    }
    void prepare_save_files() override { RestoreInterruptBackup(); }
    // The newest automatic slot.
    int FindCurrentSlot() override {
        if (last_auto_slot() < 0) FindLatestAutoSlot();
        return last_auto_slot();
    }
    void LoadScriptData(int load_command) override { LoadGameData(load_command); }
};

save_slot_data_t g_save_slot_data;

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
    vessik::set_save_slot_data(&g_save_slot_data);
}
