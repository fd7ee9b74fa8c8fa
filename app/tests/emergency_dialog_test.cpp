// The support mail's clipboard text and link, and the emergency dialog
// without a display.
#include "app/emergency_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/settings_values.h"
#include "core/registry_values.h"

namespace {

TEST(SupportMailTest, ClipboardTextJoinsLogAndSupportText) {
    const std::vector<std::uint8_t> log = {0xFF, 0xFE, 'L', 0, 'g', 0, 0x41};  // odd byte at end
    const std::vector<std::uint8_t> support = {0xFF, 0xFE, 'S', 0, 0x42, 0x30};
    EXPECT_EQ(app::SupportClipboardText(log, support), std::wstring(L"\xFEFFLgS\x3042"));
    EXPECT_EQ(app::SupportClipboardText({}, {}), L"");
    const std::vector<std::uint8_t> plain = {'x', 0};
    EXPECT_EQ(app::SupportClipboardText({}, plain), L"x");
    // The log stores characters past the basic plane as surrogate pairs.
    const std::vector<std::uint8_t> pair = {0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_EQ(app::SupportClipboardText(pair, {}), L"\U0001F600");
}

TEST(SupportMailTest, LinkCarriesTheSubjectAndBody) {
    const std::string link = app::SupportMailLink("Game");
    EXPECT_EQ(link.rfind("mailto:", 0), 0u);
    EXPECT_NE(link.find("?subject=Game:サポート依頼&body=%0D%0ACtrl"), std::string::npos);
}

TEST(EmergencyDialogTest, WithoutADisplayTheGameStartsAndTheMarkIsCleared) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    reset_registry_values_for_testing();
    ASSERT_EQ(write_registry_dword(1, L"main", "SafetyQuit"), 1);
    EXPECT_EQ(app::EmergencyDialog(), app::kEmergencyStartGame);
    std::int32_t value = -1;
    ASSERT_TRUE(read_setting_dword("SafetyQuit", &value));
    EXPECT_EQ(value, 0);
    reset_registry_values_for_testing();
}

}  // namespace
