// The shortcut keys of the item-like lists.
#include "camp/lists/shortcut_keys.h"

#include <array>

#include "camp/lists/itemlike_menu.h"
#include "core/input_device.h"
#include "data/keys/key_binding.h"
#include "data/keys/key_config.h"

namespace vessik::camp {
namespace {

// Reports which shortcut slot was pressed this frame and passes it to a list. The key bindings are
// polled first; while a modifier is held, the raw pad buttons are then looked up in one of two
// tables.
constexpr int kPadButtonsPerModifier = 6;
constexpr std::array<std::int32_t, kPadButtonsPerModifier> kFirstHalf = {0, 1, 2, 3, 4, 4};
constexpr std::array<std::int32_t, kPadButtonsPerModifier> kSecondHalf = {5, 6, 7, 8, 9, 9};

}  // namespace

std::int32_t shortcut_key_pressed() {
    const core::input_device_i& input = core::input_device();
    const unsigned modifier = input.mouse_capture_flags();
    data::KEYCFG& guide = data::KEYCFG::instance();
    data::input_enable_t enable;
    enable.keyboard = true;
    // With a modifier held the bindings ignore the pad, so a button then counts through the tables
    // alone.
    enable.pad = modifier == 0;
    for (std::size_t slot = 0; slot < guide.numbers.size(); ++slot)
        if (guide.numbers[slot].poll(enable, /*force=*/false).fired)
            return static_cast<std::int32_t>(slot);
    if (modifier != 1 && modifier != 2) return -1;
    const auto& slots = modifier == 1 ? kFirstHalf : kSecondHalf;
    for (int button = 0; button < kPadButtonsPerModifier; ++button) {
        const bool now = (input.pad_button_state(button, false) & 0x80) != 0;
        const bool before = (input.pad_button_state(button, true) & 0x80) != 0;
        // The high bit must be set now and clear before, so holding a button down does not repeat
        // the press.
        if (now && !before) return slots[static_cast<std::size_t>(button)];
    }
    return -1;
}

void number_keys_t::input(const inputter::state_t& state) {
    auto menu = menu_.lock();
    if (!menu || !menu->menu || !menu->menu->activated() || !state.available()) return;
    const std::int32_t slot = shortcut_key_pressed();
    if (slot >= 0) menu->shortcut_key(slot, state);
}

}  // namespace vessik::camp
