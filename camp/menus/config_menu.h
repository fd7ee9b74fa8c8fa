// The configuration menu of the camp's command menu: the key configuration,
// the battle options, the game's system menu (posted to the main window) and
// the request that goes to the script that opened the camp or to the
// running battle.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/nodes/menu_node.h"

namespace vessik::camp {

class config_menu_t : public menu_node_t {
public:
    // Row codes: each row shows text 0:code.
    static constexpr std::int32_t kHeading = 67;
    static constexpr std::int32_t kKeys = 61;
    static constexpr std::int32_t kBattleOptions = 66;
    static constexpr std::int32_t kSystemMenu = 80;
    static constexpr std::int32_t kRequest = 72;
    static constexpr std::int32_t kClose = 41;

    config_menu_t(const std::shared_ptr<config_menu_t>& self, system_t& system,
                  const path_t& parent_path);
    ~config_menu_t() override;

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    // The balloon's caption of the row's code.
    void row_captions(const any::CAny* payload, captions_t& captions) override;

    position_t position;

private:
    // Opens the key configuration or the battle options; false when the
    // child could not be made.
    bool open_child(std::int32_t code);
    void request(const inputter::state_t& state, bool pointer);

    std::shared_ptr<const void> balloon_hold_;
};

// The caption of an integer payload other than 0 (nothing without a
// balloon viewer): the row captions of the small option menus.
void add_code_caption(system_t& system, const any::CAny* payload,
                      menu_node_t::captions_t& captions);

}  // namespace vessik::camp
