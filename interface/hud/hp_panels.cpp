// The player's and the valets' HP panels.
#include "interface/hud/hp_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/frame_hooks.h"
#include "core/numeric_helpers.h"
#include "data/rules/config.h"
#include "interface/actors/actor_table.h"
#include "ui/boxes.h"
#include "ui/image_text.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {
namespace {

// The share of HP under which the gauge turns to the low colour.
constexpr std::int32_t kLowHpShareConfig = 26;
// Upper bound for HP before the cast to a 32-bit integer, which is undefined for larger doubles.
constexpr double kBiggest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kPlayerBackground = 1100;
constexpr std::int32_t kValetBackground = 1109;
constexpr float kValetRowTop = 52.0f, kValetRowHeight = 26.0f;

// Aligned left of or right of the position, with the digits' base at it.
constexpr int kAlignLeft = -1, kAlignRight = 1, kAlignBase = 1;

std::shared_ptr<widget::image_text_t> number_text(std::int32_t font, float x, float y,
                                                  int horizontal) {
    auto text = std::make_shared<widget::image_text_t>(font, x, y, /*alpha=*/0.0, /*scale=*/1.0f);
    text->set_align(horizontal, kAlignBase);
    return text;
}

std::shared_ptr<widget::image_text_t> level_text(const hp_layout_t& layout) {
    return number_text(layout.level_font, layout.level_x, layout.level_y, kAlignLeft);
}

std::shared_ptr<widget::image_box_t> label_image(const hp_layout_t& layout) {
    return std::make_shared<widget::image_box_t>(layout.label_image, layout.label_x, layout.label_y,
                                                 /*alpha=*/0.0, 1.0f);
}

}  // namespace

// Turns any pair of doubles into whole numbers with a maximum of at least 1 and HP within 0 and
// that maximum. NaN is tested first because std::clamp would let it through to the integer cast.
// For example, HP 57.9 of 50.5 is cut to 50.5 and gives 50 of 50, while a NaN maximum counts as 1.
hp_numbers_t clamp_hp(double hp, double max_hp) {
    const double m = std::isnan(max_hp) ? 1.0 : std::clamp(max_hp, 1.0, kBiggest);
    const double h = std::isnan(hp) ? 0.0 : std::clamp(hp, 0.0, m);
    const auto whole_max = std::max(static_cast<std::int32_t>(m), 1);
    return {std::clamp(static_cast<std::int32_t>(h), 0, whole_max), whole_max};
}

// Compares the whole number on display, not the fraction behind it. The test is strict: with a
// threshold of 0.25, 24 of 100 is low and 25 of 100 is normal. max_hp must not be 0; clamp_hp sees
// to that for the values the panels hold.
std::uint32_t hp_colour(const hp_layout_t& layout, double shown, std::int32_t max_hp) {
    const float ratio =
        static_cast<float>(static_cast<std::int32_t>(shown)) / static_cast<float>(max_hp);
    const float threshold = battle_config().get_float(kLowHpShareConfig, 0.0f);
    return threshold > ratio ? layout.colour_low : layout.colour_normal;
}

hp_gauge_parts_t::hp_gauge_parts_t(const hp_layout_t& layout, draw::has_children_t& group)
    : layout_(layout) {
    // One device pixel wider than the gauge on every side.
    const float edge = core::float_step_away(static_cast<float>(1.0 / app::screen_scale()));
    frame_ = std::make_shared<widget::solid_box_t>(
        widget::rect_t{layout.gauge_left - edge, layout.gauge_top - edge, layout.gauge_right + edge,
                       layout.gauge_bottom + edge},
        0xff000000u, /*alpha=*/1.0);
    gauge_ = std::make_shared<widget::solid_gauge_t>(
        widget::rect_t{layout.gauge_left, layout.gauge_top, layout.gauge_right,
                       layout.gauge_bottom},
        widget::directional_t::right, layout.colour_normal, /*alpha=*/1.0);
    // Both numbers are anchored at the same point with opposite alignment, so they meet there and
    // read as one, such as 57/100, however many digits either has.
    max_text_ = number_text(layout.max_font, layout.hp_text_x, layout.hp_text_y, kAlignLeft);
    max_text_->set_sign_prefix();  // "/" before the maximum
    hp_text_ = number_text(layout.hp_font, layout.hp_text_x, layout.hp_text_y, kAlignRight);
    group.children.add(frame_);
    group.children.add(gauge_);
    group.children.add(max_text_);
    group.children.add(hp_text_);
}

// The comparison has to come before hp_.set, which overwrites the target. The first call reports a
// change because the initial target, kNone, is outside the clamped range. An immediate call with
// unchanged numbers answers false even if it cuts a chase short; hp_.set leaves the value marked
// as moving, so the next step redraws it.
bool hp_gauge_parts_t::set_hp(double hp, double max_hp, bool immediate) {
    const hp_numbers_t numbers = clamp_hp(hp, max_hp);
    const bool changed = hp_.target != numbers.hp || max_hp_ != numbers.max_hp;
    hp_.set(numbers.hp, immediate);
    max_hp_ = numbers.max_hp;
    return changed;
}

void hp_gauge_parts_t::refresh(double alpha) {
    max_text_->set_number(static_cast<std::uint32_t>(max_hp_));
    max_text_->set_alpha(alpha);
    gauge_->set_range(0.0, max_hp_);
    gauge_->set_value(static_cast<std::int32_t>(hp_.shown));
    // The colour follows the number shown rather than the target, so it changes when the chase
    // crosses the threshold.
    gauge_->set_color(hp_colour(layout_, hp_.shown, max_hp_));
    gauge_->set_alpha(alpha);
    frame_->set_alpha(alpha);
    hp_text_->set_number(static_cast<std::uint32_t>(static_cast<std::int32_t>(hp_.shown)));
    hp_text_->set_alpha(alpha);
}

// Redraws when the whole part of the number changes or the chase ends. From 100 towards 50 with a
// dt of 1/60, the first step moves by about 4.7 and the text goes from 100 to 95. The maximum and
// the alpha are left to refresh.
void hp_gauge_parts_t::step(double dt) {
    if (!hp_.step(dt)) return;
    hp_text_->set_number(static_cast<std::uint32_t>(static_cast<std::int32_t>(hp_.shown)));
    gauge_->set_value(static_cast<std::int32_t>(hp_.shown));
    gauge_->set_color(hp_colour(layout_, hp_.shown, max_hp_));
}

// Answers null for an unknown actor or one whose number is 0, so callers must test the result. The
// number is padded to three digits: 7 gives ch007.
std::shared_ptr<widget::image_box_t> character_picture(std::int32_t actor_info, double alpha) {
    const actorinf_t record = find_actorinf(actor_info);
    if (!record || record.number() == 0) return nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "battle\\ch%03d", record.number());
    auto picture = std::make_shared<widget::image_box_t>(0, 0.0f, 0.0f, alpha, 1.0f);
    picture->set_picture(name);
    return picture;
}

// The lambda runs while parts_ is being initialised, so that the background, picture group, level
// and label join the children ahead of the gauge's widgets. It therefore relies on those members
// being declared before parts_ in the class.
pc_drawer_t::pc_drawer_t(const std::shared_ptr<pc_drawer_t>& self, core::core_t& core,
                         std::int32_t actor_info, std::int32_t level, double hp, double max_hp,
                         bool visible)
    : movable_widgets_drawer_t(self, core, {kX, kY}),
      background_(std::make_shared<widget::image_box_t>(kPlayerBackground, 0.0f, 0.0f,
                                                        /*alpha=*/0.0, 1.0f)),
      picture_group_(std::make_shared<draw::has_children_t>()),
      actor_info_(actor_info),
      label_(label_image(kPlayerHpLayout)),
      level_text_(level_text(kPlayerHpLayout)),
      parts_(kPlayerHpLayout, [this]() -> draw::has_children_t& {
          children.add(background_);
          children.add(picture_group_);
          children.add(level_text_);
          children.add(label_);
          return *this;
      }()) {
    // Must come before refresh: until the first set the shown value is NaN, which cannot be cast
    // to an integer. It also gives an invisible panel its HP.
    parts_.set_hp(hp, max_hp, /*immediate=*/true);
    if (!visible) return;
    apply_picture();
    level_ = level;
    label_->set_alpha(1.0);
    level_text_->set_number(static_cast<std::uint32_t>(level)).set_alpha(1.0);
    refresh();
}

pc_drawer_t::~pc_drawer_t() = default;

void pc_drawer_t::show_level(std::int32_t level) {
    if (level == level_) return;
    level_ = level;
    label_->set_alpha(1.0);
    level_text_->set_number(static_cast<std::uint32_t>(level)).set_alpha(1.0);
}

void pc_drawer_t::show_actor(std::int32_t actor_info) {
    if (actor_info == actor_info_) return;
    actor_info_ = actor_info;
    apply_picture();
}

void pc_drawer_t::apply_picture() {
    background_->set_alpha(1.0);
    // An actor without a picture yields null, and the assignment below then lets go of the
    // previous one. The new picture is added first because the move empties the local pointer.
    std::shared_ptr<widget::image_box_t> picture = character_picture(actor_info_, 1.0);
    if (picture) picture_group_->children.add(picture);
    picture_ = std::move(picture);
}

void pc_drawer_t::advance(const advance_info_t& info) {
    // The HP chase pauses while the scene is not advancing; the base class still gets the call.
    if (info.advancing) parts_.step(info.dt);
    movable_widgets_drawer_t::advance(info);
}

vl_drawer_t::vl_drawer_t(const std::shared_ptr<vl_drawer_t>& self, core::core_t& core,
                         std::int32_t actor_info, std::int32_t level, double hp, double max_hp,
                         bool visible)
    : movable_widgets_drawer_t(self, core, {kHiddenX, kHiddenY}),
      background_group_(std::make_shared<draw::has_children_t>()),
      picture_group_(std::make_shared<draw::has_children_t>()),
      level_group_(std::make_shared<draw::has_children_t>()),
      gauge_group_(std::make_shared<draw::has_children_t>()),
      background_(
          std::make_shared<widget::image_box_t>(kValetBackground, 0.0f, 0.0f, loss_level, 1.0f)),
      picture_(character_picture(actor_info, 1.0)),
      actor_info_(actor_info),
      level_(level),
      parts_(kValetHpLayout, *gauge_group_) {
    // The four groups fix the order of the panel's layers up front. Widgets made later, such as
    // the label and level text from apply_level, thus keep their place between the picture and the
    // gauge.
    for (const auto& group : {background_group_, picture_group_, level_group_, gauge_group_})
        children.add(group);
    background_group_->children.add(background_);
    if (picture_) picture_group_->children.add(picture_);
    parts_.set_hp(hp, max_hp, /*immediate=*/true);
    if (!visible) return;
    apply_level(/*remake=*/true);
    refresh();
}

vl_drawer_t::~vl_drawer_t() = default;

void vl_drawer_t::refresh() {
    background_->set_alpha(loss_level);
    parts_.refresh(loss_level);
}

void vl_drawer_t::show_level(std::int32_t level) {
    if (level == level_) return;
    level_ = level;
    apply_level(/*remake=*/false);
}

// Makes the label and level text when asked to or when there is none yet, as on a panel built
// invisible; otherwise just the number changes.
void vl_drawer_t::apply_level(bool remake) {
    if (!level_group_) return;
    if (remake || !label_) {
        label_ = label_image(kValetHpLayout);
        label_->set_alpha(1.0);
        level_group_->children.add(label_);
        level_text_ = level_text(kValetHpLayout);
        level_text_->set_alpha(1.0);
        level_group_->children.add(level_text_);
    }
    if (level_text_) level_text_->set_number(static_cast<std::uint32_t>(level_));
}

// Rows are 26 apart from 52 down, so slot 2 sits at 104. A panel that has left its list or is no
// longer active is not moved.
void vl_drawer_t::place(std::int32_t slot, bool immediate) {
    if (!active || owner() == nullptr) return;
    const float y = kValetRowTop + kValetRowHeight * static_cast<float>(slot);
    // A negative y means the panel has no row yet. It first jumps to its row while still off to
    // the side, so that the move below slides it in horizontally instead of diagonally.
    if (position().y < 0.0f && !immediate)
        move({kHiddenX, y}, /*immediate=*/true, /*remove_on_arrival=*/false);
    move({0.0f, y}, immediate, /*remove_on_arrival=*/false);
    refresh();
}

void vl_drawer_t::advance(const advance_info_t& info) {
    if (info.advancing) parts_.step(info.dt);
    movable_widgets_drawer_t::advance(info);
}

}  // namespace vessik::Interface
