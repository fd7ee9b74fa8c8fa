// The save layer's answers to the top-level menus and the shell.
#include "scenario/save_services.h"

#include "scenario/save_game.h"
#include "scenario/save_slot_data.h"
#include "scenario/slot_table.h"

namespace {

// The slot table, the start-up step of the save files, the current slot and
// a slot's script data, as the menus and the shell reach them.
class save_slot_data_t final : public vessik::save_slot_data_i {
public:
    void UpdateSlotMenu() override { RefreshSaveSlots(false); }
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

void register_save_services() {
    vessik::set_save_slot_data(&g_save_slot_data);
}
