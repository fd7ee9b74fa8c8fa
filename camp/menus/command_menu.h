// The facility command menu: the first menu of every facility but the
// shortcut list. The facility lists its commands (code, enabled, colour);
// a row shows text 0:code and carries +code when enabled, -code when not.
// Deciding a row opens the screen behind the command, forwards a save or
// load request to the script that opened the camp (or opens the system's
// save and load menus), asks whether to leave the dungeon, or closes the
// menu, which ends the camp.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/nodes/menu_node.h"

namespace vessik::camp {

class command_facilitator_t;

class command_menu_t : public menu_node_t {
public:
    // Command codes with a behaviour of their own here.
    static constexpr std::int32_t kFloorObjects = 35;
    static constexpr std::int32_t kLoad = 38;
    static constexpr std::int32_t kSave = 39;
    static constexpr std::int32_t kLeaveDungeon = 40;
    static constexpr std::int32_t kClose = 41;
    static constexpr std::int32_t kShopSells = 43;
    static constexpr std::int32_t kShopBuys = 44;
    static constexpr std::int32_t kShopSellsForOther = 51;
    static constexpr std::int32_t kConfiguration = 67;
    static constexpr std::int32_t kRecords = 73;
    // Colours of enabled rows; a disabled row is grey whatever it was given.
    static constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr std::uint32_t kYellow = 0xFFFFFF00u;
    static constexpr std::uint32_t kGrey = 0xFF808080u;

    command_menu_t(const std::shared_ptr<command_menu_t>& self, system_t& system,
                   const path_t& parent_path);

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    bool is_command_menu() const override { return true; }

private:
    void add_row(widget::menu::menu_t& menu, std::int32_t code, bool enabled, std::uint32_t colour);
    void refuse(std::int32_t code);
    void request_of_script(std::int32_t request, const inputter::state_t& state);
    void save(const inputter::state_t& state);
    void load(const inputter::state_t& state);
    void ask_to_leave(const inputter::state_t& state);
    // Opens the screen behind a command; false when it could not be made.
    bool open_screen(std::int32_t code);

    command_facilitator_t* facility_;
    // Keeps the help balloon showing while the menu lives (facilities that
    // show help balloons).
    std::shared_ptr<const void> balloon_hold_;
};

}  // namespace vessik::camp
