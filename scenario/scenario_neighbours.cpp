// The seams of the scenario reset's unbuilt neighbours, with their idle answers.
#include "scenario/scenario_neighbours.h"

namespace scenario {
namespace {

class no_read_flags_t final : public read_flags_i {
public:
    void mark_page_read(const char*, std::int32_t) override {}
    void add_choice_to_history(const char*, std::int32_t, std::int32_t) override {}
};

class no_message_controls_t final : public message_controls_i {
public:
    void close_backlog_window() override {}
    void refresh_frame_buttons() override {}
    bool button_bar_active() override { return false; }
};

no_read_flags_t g_no_read_flags;
no_message_controls_t g_no_message_controls;
vessik::core::seam_t<read_flags_i> g_read_flags_seam{"scenario read flags", &g_no_read_flags};
vessik::core::seam_t<message_controls_i> g_message_controls_seam{"scenario backlog and buttons",
                                                                 &g_no_message_controls};

}  // namespace

void set_read_flags(read_flags_i* flags) {
    g_read_flags_seam.set(flags);
}
read_flags_i& read_flags() {
    return *g_read_flags_seam.get();
}
const vessik::core::seam_base_t& read_flags_seam() {
    return g_read_flags_seam;
}

void set_message_controls(message_controls_i* controls) {
    g_message_controls_seam.set(controls);
}
message_controls_i& message_controls() {
    return *g_message_controls_seam.get();
}
const vessik::core::seam_base_t& message_controls_seam() {
    return g_message_controls_seam;
}

}  // namespace scenario

namespace scenario {
namespace {

vessik::core::seam_t<interface_items_i> g_interface_items_seam{"scenario interface items"};

}  // namespace

void set_interface_items(interface_items_i* items) {
    g_interface_items_seam.set(items);
}
interface_items_i* interface_items() {
    return g_interface_items_seam.get();
}
const vessik::core::seam_base_t& interface_items_seam() {
    return g_interface_items_seam;
}

}  // namespace scenario
