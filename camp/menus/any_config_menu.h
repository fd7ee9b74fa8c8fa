// The battle options: three on/off options of the battle and the sorting
// mode of the item lists. Each change is kept in the shell's settings at
// once, written to the settings store and shown by a rebuild; a change
// made in the settings dialog reaches the open menu through the core's
// settings-changed notification.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camp/nodes/menu_node.h"

namespace vessik::camp {

class any_config_menu_t : public menu_node_t {
public:
    static constexpr std::int32_t kHeading = 66;
    static constexpr std::int32_t kSkipEnable = 68;
    static constexpr std::int32_t kTextVisible = 69;
    static constexpr std::int32_t kExclamation = 70;
    static constexpr std::int32_t kSortCaption = 173;
    static constexpr std::int32_t kClose = 41;
    // Sorting mode m is chosen by the row with the code -(m + 1).
    static constexpr std::int32_t kSortModes = 4;

    any_config_menu_t(const std::shared_ptr<any_config_menu_t>& self, system_t& system,
                      const path_t& parent_path);
    ~any_config_menu_t() override;

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;

    position_t position;
    // While it lives the core's settings-changed notification rebuilds
    // this menu; made by the first build.
    std::shared_ptr<const void> settings_listener;

private:
    void toggle_option(const char* name, std::int32_t& value, std::int32_t initial);

    std::shared_ptr<const void> balloon_hold_;
};

// The text of an option row: "{00}" first for a radio row, a space and
// the label; a checked row ends in the check mark.
std::string option_label(const std::string& label, bool checked, bool radio);

// The balloon body of sorting mode m: its description after a blank icon
// and, except for mode 2, the note on holding Shift on the next line
// ("/{00}" between the lines).
std::string sort_mode_help(std::int32_t mode);

}  // namespace vessik::camp
