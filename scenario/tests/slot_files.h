// Slot files for the tests of the slot files, the slot operations and the
// slot menus.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/byte_order.h"
#include "scenario/saves/save_slot_file.h"

// Writes a used slot's data file with the caption; the data written.
inline save_data_t WriteSlotData(int slot, const std::string& caption) {
    save_data_t save;
    save.header.marker = -1;
    save.header.caption = caption;
    save.data = {1, 2, 3};
    EXPECT_TRUE(WriteSaveFile(SaveSlotPath(slot, L".dat").c_str(), save, true));
    return save;
}

// A bitmap file of `bits` per pixel: file header, 40-byte info header, the
// palette of bitmaps of 8 bits or fewer, then 16 pixel bytes.
inline std::vector<std::uint8_t> Bitmap(int bits) {
    const std::size_t palette = bits < 9 ? std::size_t{4} << bits : 0;
    std::vector<std::uint8_t> file(54 + palette + 16, 0x11);
    file[0] = 'B';
    file[1] = 'M';
    win::WriteLe32(file.data() + 2, static_cast<std::uint32_t>(file.size()));
    win::WriteLe32(file.data() + 10, static_cast<std::uint32_t>(54 + palette));
    win::WriteLe32(file.data() + 14, 40);
    file[28] = static_cast<std::uint8_t>(bits);
    file[29] = 0;
    return file;
}
