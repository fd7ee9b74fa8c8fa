// Key names and the keyboard maps.
#include "audio_input/key_names.h"

#include <gtest/gtest.h>

#include "audio_input/keyboard_map.h"
#include "platform/win/window_keys.h"

namespace {

TEST(KeyNames, GameNamesSystemNamesAndFallbacks) {
    struct Case {
        int vk;
        const char* expected;
    };
    const Case cases[] = {
        {kVkNumpadEnter, "テンキーのEnter"},
        {win::kVkSpace, "スペース"},
        {win::kVkNumpad0 + 7, "テンキーの7"},
        {win::kVkUp, "↑"},
        {0xE2, "＼"},
        {win::kVkShift, "Shift"},    // the left key's name
        {win::kVkRShift, "Shift"},   // "Right Shift" without its side
        {win::kVkRControl, "Ctrl"},  // "Right Ctrl"
        {win::kVkRWin, "Windows"},   // "Right Windows"
        {win::kVkMenu, "Alt"},
        {win::kVkEscape, "Esc"},
        {'G', "G"},
        {0xFE, "VkFE"},  // neither a game name nor a system name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(GetVkName(c.vk), c.expected);
    }
}

TEST(KeyNames, FromKeyDataAlone) {
    EXPECT_EQ(GetKeyName(0x1Cu << 16 | 1u << 24, 0), "テンキーのEnter");
    EXPECT_EQ(GetKeyName(0x36u << 16, 0), "Shift");  // the key comes from the scan code
    EXPECT_EQ(GetKeyName(0x7Fu << 16 | 1u << 24, 0), "Sc7F.E0");
    EXPECT_EQ(GetKeyName(0, 0), "");
}

TEST(KeyboardMap, ScanCodesToKeysAndBack) {
    EXPECT_EQ(ScanToVk(0x36, 0), win::kVkRShift);
    EXPECT_EQ(ScanToVk(0x1D, kScanFlagE0), win::kVkRControl);
    EXPECT_EQ(ScanToVk(0x38, kScanFlagE0), win::kVkRMenu);
    EXPECT_EQ(ScanToVk(0x1C, kScanFlagE0), kVkNumpadEnter);
    EXPECT_EQ(ScanToVk(0x1C, 0), win::kVkReturn);
    EXPECT_EQ(ScanToVk(0x7F, 0), 0);
    std::uint32_t scan = 0;
    ASSERT_TRUE(VkToScan(win::kVkUp, scan));
    EXPECT_EQ(scan, 0x48u + kScanFlagE0 * 65536);
    EXPECT_FALSE(VkToScan(win::kVkShift, scan));  // only the sided codes are keys
}

}  // namespace
