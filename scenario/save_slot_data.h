// What the top-level menus need of the save-data layer (the slot table's
// refresh, the start-up preparation of the save files, the current slot and
// a slot's script data). The save-data layer registers it at start-up; until
// then the menus show the slot table as it stands.
#pragma once

#include "core/seam.h"

namespace vessik {

class save_slot_data_i {
public:
    virtual ~save_slot_data_i() = default;

    // RefreshSaveSlots (not forced), then the main window's slot items.
    virtual void UpdateSlotMenu() = 0;
    virtual void prepare_save_files() = 0;
    // The current slot from the save files' headers; -1 when none.
    virtual int FindCurrentSlot() = 0;
    virtual void LoadScriptData(int load_command) = 0;
};

void set_save_slot_data(save_slot_data_i* data);
save_slot_data_i& save_slot_data();
const core::seam_base_t& save_slot_data_seam();

}  // namespace vessik
