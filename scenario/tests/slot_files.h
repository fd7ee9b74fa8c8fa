// Slot files for the tests of the slot operations and the slot menus.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "scenario/save_slot_file.h"

// Writes a used slot's data file with the caption; the data written.
inline save_data_t WriteSlotData(int slot, const std::string& caption) {
    save_data_t save;
    save.header.marker = -1;
    save.header.caption = caption;
    save.data = {1, 2, 3};
    EXPECT_TRUE(WriteSaveFile(SaveSlotPath(slot, L".dat").c_str(), save, true));
    return save;
}
