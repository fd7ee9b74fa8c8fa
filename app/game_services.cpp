// The seams to the scenario player, the title and save-slot layer and the
// script host, with what a program without them answers.
#include "app/game_services.h"

namespace app {
namespace {

// Stands in until a scenario player is registered. Callers such as RunFrame, which asks for a
// snapshot on each drawn frame, can then call scenario() without a null test.
class no_scenario_t final : public scenario_i {
public:
    scenario_flags_t flags() override { return {}; }
    void toggle_skip_mode() override {}
    void toggle_auto_mode() override {}
    void open_backlog() override {}
    void restart() override {}
    void init_var(bool) override {}
    void reset() override {}
    void snapshot_for_save() override {}
    void set_message_font(const message_font_t&) override {}
    void set_message_frame_alpha() override {}
    std::string last_voice(std::size_t) override { return {}; }
    void set_wheel_value(std::int32_t) override {}
    void dump_state() override {}
};

// Answers as if no menu were open and every request had been declined: false, or an empty list.
class no_title_menus_t final : public title_menus_i {
public:
    menu_stack_t menu_stack() override { return {}; }
    bool save_load_by_command(int, int, int) override { return false; }
    bool ask_quit() override { return false; }
    void ask_return_to_title() override {}
    bool toggle_system_menu() override { return false; }
    void prepare_save_files() override {}
    std::vector<slot_menu_item_t> slot_menu_items() override { return {}; }
};

// With no call frame, RunFrame clears the screen to black and does not draw the top process.
class no_script_host_t final : public script_host_i {
public:
    bool has_call_frame() override { return false; }
};

no_scenario_t no_scenario;
no_title_menus_t no_title_menus;
no_script_host_t no_script_host;
// Each seam is given the address of its do-nothing object as the fallback, and the getters below
// dereference the result unchecked. A seam added here without a fallback would break that.
vessik::core::seam_t<scenario_i> scenario_seam_{"scenario player", &no_scenario};
vessik::core::seam_t<title_menus_i> title_menus_seam_{"title and system menus", &no_title_menus};
vessik::core::seam_t<script_host_i> script_host_seam_{"shell script host", &no_script_host};

}  // namespace

// Takes a plain pointer, so the caller keeps the object alive for as long as it is registered; the
// same holds for the two setters below.
void set_scenario(scenario_i* scenario) {
    scenario_seam_.set(scenario);
}
scenario_i& scenario() {
    return *scenario_seam_.get();
}
const vessik::core::seam_base_t& scenario_seam() {
    return scenario_seam_;
}

void set_title_menus(title_menus_i* menus) {
    title_menus_seam_.set(menus);
}
title_menus_i& title_menus() {
    return *title_menus_seam_.get();
}
const vessik::core::seam_base_t& title_menus_seam() {
    return title_menus_seam_;
}

void set_script_host(script_host_i* host) {
    script_host_seam_.set(host);
}
script_host_i& script_host() {
    return *script_host_seam_.get();
}
const vessik::core::seam_base_t& script_host_seam() {
    return script_host_seam_;
}

}  // namespace app
