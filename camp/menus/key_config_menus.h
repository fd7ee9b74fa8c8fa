// The key configuration of the camp: the device choice (shown only while a
// pad is in use), the list of one device's bindable actions with the key or
// button each is bound to, and the reception that waits for the next key or
// pad button of one action, binds it, clears it from the actions it
// conflicts with and saves the key file at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "camp/nodes/menu_node.h"
#include "core/node.h"

namespace vessik::data {
class KEYCFG;
}

namespace vessik::camp {

// A bindable action in display order and the device whose list leaves it
// out (-1: none).
struct kc_action_t {
    std::int32_t id;
    std::int32_t left_out_for;
};
extern const std::array<kc_action_t, 32> kc_action_table;

class key_config_base_t : public menu_node_t {
public:
    static constexpr std::int32_t kKeyboard = 1;
    static constexpr std::int32_t kPad = 2;

    key_config_base_t(const std::shared_ptr<key_config_base_t>& self, system_t& system,
                      const path_t& parent_path);
    ~key_config_base_t() override;

    data::KEYCFG* key_guide;  // the process-wide key guide, not owned

private:
    std::shared_ptr<const void> balloon_hold_;
};

class key_config_menu_t : public key_config_base_t {
public:
    key_config_menu_t(const std::shared_ptr<key_config_menu_t>& self, system_t& system,
                      const path_t& parent_path);

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;

    position_t position;
};

class kc_targets_menu_t : public key_config_base_t {
public:
    static constexpr std::int32_t kRestoreDefaults = static_cast<std::int32_t>(0x80000000u);

    kc_targets_menu_t(const std::shared_ptr<kc_targets_menu_t>& self, system_t& system,
                      const path_t& parent_path, std::int32_t device);

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;
    void menu_made(widget::menu::menu_t* menu) override;
    // The answer to the restore question: yes puts this device's defaults
    // back, leaves the other device's bindings, saves and tells so.
    void reset_to_defaults(bool yes);

    std::int32_t device;
    position_t position;
};

class kc_reception_node_t : public key_config_base_t, public inputter::node_t {
public:
    static constexpr std::int32_t kClear = 64;
    static constexpr std::int32_t kCancel = 41;

    kc_reception_node_t(const std::shared_ptr<kc_reception_node_t>& self, system_t& system,
                        const path_t& parent_path, std::int32_t device, std::int32_t action);
    ~kc_reception_node_t() override;

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;
    void menu_made(widget::menu::menu_t* menu) override;
    // On the keyboard menu keys do not move the cursor: every key input but
    // the cancel of a held Escape is swallowed.
    std::int32_t filter_input(std::int32_t input, bool repeat, bool pointer) override;
    // Each frame: the next key or button that went down is bound.
    void input(const inputter::state_t& state) override;

    std::int32_t device;
    std::int32_t action;
    std::shared_ptr<const void> action_caption;
    bool first_caption = true;
    bool ready = false;
    // Keys 1 to 255 (index 0 unused) and pad buttons 0 to 31 that must be
    // seen released before they count.
    std::array<bool, 256> release_first_keys{};
    std::array<bool, 32> release_first_buttons{};

private:
    void scan_keyboard(const inputter::state_t& state);
    void scan_pad(const inputter::state_t& state);
    void finish(const inputter::state_t& state);
};

// The action's binding on a device: a virtual-key code, or a pad button
// index + 1; 0 when none. False when the action has no binding of that
// kind (the direction actions have no pad button).
bool kc_binding(const data::KEYCFG& guide, std::int32_t device, std::int32_t action,
                std::int32_t* code);
// Writes the keyboard key of an action (right-hand modifiers folded to the
// left-hand ones, direction keys as given); false when it has none.
bool kc_set_keyboard_key(data::KEYCFG& guide, std::int32_t action, std::int32_t key);
// Writes the pad button b (stored b + 1, so -1 clears it); false when the
// action has none.
bool kc_set_pad_button(data::KEYCFG& guide, std::int32_t action, std::int32_t button);

}  // namespace vessik::camp
