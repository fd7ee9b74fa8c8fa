// The HP panels of the party: the player's panel at the top left and one
// panel per valet stacked under it. Each shows a picture, the level, an HP
// gauge in its frame and the HP over its maximum; the number shown chases
// the true HP, and every widget takes the interface's loss level as alpha.
#pragma once

#include <cstdint>
#include <memory>

#include "interface/hud/gauge_value.h"
#include "interface/hud/widgets_drawer.h"

namespace vessik::widget {
class image_box_t;
class image_text_t;
class solid_box_t;
class solid_gauge_t;
}  // namespace vessik::widget

namespace vessik::Interface {

// Where an HP panel puts its widgets, in design pixels of the panel.
struct hp_layout_t {
    std::int32_t level_font;
    std::int32_t label_image;
    float level_x, level_y;
    float label_x, label_y;
    std::int32_t hp_font;
    std::int32_t max_font;
    float hp_text_x, hp_text_y;
    float gauge_left, gauge_top, gauge_right, gauge_bottom;
    std::uint32_t colour_normal;
    std::uint32_t colour_low;
};

inline constexpr hp_layout_t kPlayerHpLayout{
    /*level_font=*/2,
    /*label_image=*/1000, 40,  27, 40,  27,
    /*hp_font=*/3,
    /*max_font=*/4,       193, 22, 136, 23, 252, 27, 0xff36c100u, 0xfff2be17u};
inline constexpr hp_layout_t kValetHpLayout{
    /*level_font=*/2,
    /*label_image=*/1000, 38,  22, 38, 23,
    /*hp_font=*/4,
    /*max_font=*/7,       114, 17, 76, 19, 148, 21, 0xff36c100u, 0xfff2be17u};

// The whole HP and its maximum a panel shows: the maximum at least 1, the HP
// within 0..maximum; NaN counts as 0 (an HP) or 1 (a maximum), and values
// beyond the 32-bit range are cut to it.
struct hp_numbers_t {
    std::int32_t hp;
    std::int32_t max_hp;
};
hp_numbers_t clamp_hp(double hp, double max_hp);

// The gauge colour of `shown` HP of `max_hp`: the low colour while the share
// is under btConfig real 26.
std::uint32_t hp_colour(const hp_layout_t& layout, double shown, std::int32_t max_hp);

// The gauge, its frame and the two numbers that every HP panel has, in the
// group they are drawn in.
class hp_gauge_parts_t {
public:
    hp_gauge_parts_t(const hp_layout_t& layout, draw::has_children_t& group);

    // Stores the HP and its maximum (`immediate` jumps the shown number);
    // true when the numbers shown must be refreshed.
    bool set_hp(double hp, double max_hp, bool immediate);
    // Reapplies the maximum, the gauge's range and colour and `alpha`.
    void refresh(double alpha);
    // One frame of the chase of the shown HP.
    void step(double dt);

    const gauge_value_t& hp() const { return hp_; }
    std::int32_t max_hp() const { return max_hp_; }
    const widget::solid_gauge_t& gauge() const { return *gauge_; }
    const widget::image_text_t& hp_text() const { return *hp_text_; }
    const widget::image_text_t& max_text() const { return *max_text_; }
    const widget::solid_box_t& frame() const { return *frame_; }

private:
    const hp_layout_t& layout_;
    std::shared_ptr<widget::solid_box_t> frame_;
    std::shared_ptr<widget::solid_gauge_t> gauge_;
    std::shared_ptr<widget::image_text_t> max_text_;
    std::shared_ptr<widget::image_text_t> hp_text_;
    gauge_value_t hp_;
    std::int32_t max_hp_ = -1;
};

// The picture of an actor-info record ("battle\ch%03d" of its character
// number); null when the record is missing or its number is 0.
std::shared_ptr<widget::image_box_t> character_picture(std::int32_t actor_info, double alpha);

class pc_drawer_t : public movable_widgets_drawer_t, public base_hp_drawer_t {
public:
    static constexpr float kX = 0.0f, kY = 10.0f;

    pc_drawer_t(const std::shared_ptr<pc_drawer_t>& self, core::core_t& core,
                std::int32_t actor_info, std::int32_t level, double hp, double max_hp,
                bool visible);
    ~pc_drawer_t() override;

    bool set_hp(double hp, double max_hp, bool immediate) {
        return parts_.set_hp(hp, max_hp, immediate);
    }
    void refresh() { parts_.refresh(loss_level); }
    void update_loss() override { refresh(); }
    // Shows `level` when it differs from the stored one.
    void show_level(std::int32_t level);
    // Shows the picture of `actor_info` when it differs from the stored one.
    void show_actor(std::int32_t actor_info);
    void advance(const advance_info_t& info) override;

    const hp_gauge_parts_t& parts() const { return parts_; }
    std::int32_t level() const { return level_; }
    const widget::image_box_t* picture() const { return picture_.get(); }
    const widget::image_box_t& background() const { return *background_; }

private:
    void apply_picture();

    std::shared_ptr<widget::image_box_t> background_;
    std::shared_ptr<draw::has_children_t> picture_group_;
    std::shared_ptr<widget::image_box_t> picture_;
    std::int32_t actor_info_;
    std::shared_ptr<widget::image_box_t> label_;
    std::shared_ptr<widget::image_text_t> level_text_;
    std::int32_t level_ = 0;
    hp_gauge_parts_t parts_;
};

class vl_drawer_t : public movable_widgets_drawer_t, public base_hp_drawer_t {
public:
    // Off screen: where a panel waits before its first place and leaves to.
    static constexpr float kHiddenX = -300.0f, kHiddenY = -100.0f;

    vl_drawer_t(const std::shared_ptr<vl_drawer_t>& self, core::core_t& core,
                std::int32_t actor_info, std::int32_t level, double hp, double max_hp,
                bool visible);
    ~vl_drawer_t() override;

    bool set_hp(double hp, double max_hp, bool immediate) {
        return parts_.set_hp(hp, max_hp, immediate);
    }
    void refresh();
    void update_loss() override { refresh(); }
    // Stores and shows `level` when it differs.
    void show_level(std::int32_t level);
    // Slides to row `slot` (y = 52 + 26 × slot), from off screen the first
    // time; only while active and owned by the suicide list.
    void place(std::int32_t slot, bool immediate);
    void advance(const advance_info_t& info) override;

    std::int32_t actor_info() const { return actor_info_; }
    std::int32_t level() const { return level_; }
    const hp_gauge_parts_t& parts() const { return parts_; }

    bool active = true;
    std::int32_t order_slot = -1;
    bool order_pinned = false;

private:
    void apply_level(bool remake);

    std::shared_ptr<draw::has_children_t> background_group_, picture_group_, level_group_,
        gauge_group_;
    std::shared_ptr<widget::image_box_t> background_;
    std::shared_ptr<widget::image_box_t> picture_;
    std::shared_ptr<widget::image_box_t> label_;
    std::shared_ptr<widget::image_text_t> level_text_;
    std::int32_t actor_info_;
    std::int32_t level_;
    hp_gauge_parts_t parts_;
};

}  // namespace vessik::Interface
