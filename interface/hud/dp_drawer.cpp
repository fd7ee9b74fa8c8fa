// The DP panel's bars, segments and percentage.
#include "interface/hud/dp_drawer.h"

#include <algorithm>

#include "data/rules/config.h"
#include "data/rules/deviltry.h"
#include "ui/image_text.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {
namespace {

constexpr std::int32_t kBackgroundImage = 1107;
constexpr std::int32_t kBarImage = 1202;
constexpr std::int32_t kFirstSegmentImage = 1203;
// The DP that counts as 100 percent.
constexpr std::int32_t kPercentBaseConfig = 42;
constexpr float kBarX = 65.0f, kBarY = 16.0f;
constexpr std::int32_t kPercentFont = 2;
constexpr std::int32_t kPercentGlyph = 10;

struct bar_place_t {
    float dx, dy, scale;
};
// Row n: where bars 0..2 sit while bar n is being filled (later bars hidden).
constexpr bar_place_t kBarPlaces[3][3] = {
    {{0, 0, 1.0f}, {0, 0, 1.0f}, {0, 0, 1.0f}},
    {{13, 4, 0.9f}, {-1, -2, 1.0f}, {0, 0, 1.0f}},
    {{26, 6, 0.8f}, {12, 1, 0.9f}, {-2, -5, 1.0f}},
};

}  // namespace

// per_bar_ is computed from dp_max_, so dp_max_ must stay declared before it in the class. The
// division drops the remainder: a maximum of 10 gives bars of 3. Bars and percentage start at
// alpha 0 and appear with the first refresh.
dp_drawer_t::dp_drawer_t(const std::shared_ptr<dp_drawer_t>& self, core::core_t& core, double loss)
    : movable_widgets_drawer_t(self, core, {kHiddenX, kY}),
      dp_max_(info::full_deviltry().max_rank),
      per_bar_(dp_max_ / 3),
      percent_base_(battle_config().get_int(kPercentBaseConfig, 100)),
      background_(std::make_shared<widget::image_box_t>(kBackgroundImage, 0.0f, 0.0f, 1.0, 1.0f)) {
    loss_level = loss;
    children.add(background_);
    for (std::size_t bar = 0; bar < bars_.size(); ++bar) {
        bars_[bar] = std::make_shared<widget::image_box_t>(kBarImage, kBarX, kBarY, 0.0, 1.0f);
        children.add(bars_[bar]);
        for (std::size_t part = 0; part < 3; ++part) {
            const std::size_t k = bar * 3 + part;
            auto& segment = segments_[k];
            segment = std::make_shared<widget::image_gauge_t>(
                kFirstSegmentImage + static_cast<std::int32_t>(k), widget::directional_t::right,
                kBarX, kBarY, 1.0f, 0.0);
            const auto kk = static_cast<std::int32_t>(k);
            // Multiplying before dividing makes neighbouring segments share a border and bars
            // start at exact multiples of per_bar_. With 100 per bar, segment 4 covers 133 to 166
            // and segment 5 goes on from 166 to 200.
            segment->set_range(per_bar_ * kk / 3, per_bar_ * (kk + 1) / 3);
            children.add(segment);
        }
    }
    percent_ = std::make_shared<widget::image_text_t>(kPercentFont, 100.0f, 10.0f, 0.0, 0.8f);
    percent_->set_align(1, 1);
    percent_->set_suffix(kPercentGlyph);
    children.add(percent_);
}

dp_drawer_t::~dp_drawer_t() = default;

void dp_drawer_t::set(std::int32_t dp, bool immediate) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. Without
    // a jump nothing is redrawn here; advance refreshes as the number moves.
    if (value_.set(std::clamp(dp, 0, std::max(dp_max_, 0)), immediate)) refresh();
}

std::int32_t dp_drawer_t::filled_bar() const {
    // Without a bar size (fewer than 3 DP at most) nothing fills past bar 0.
    if (per_bar_ <= 0) return 0;
    // Subtracting 1 keeps a just completed bar current: with 100 per bar, 100 gives bar 0 and 101
    // gives bar 1. The clamp covers 0 DP and the remainder lost in per_bar_, as 10 DP at 3 per bar
    // would give 3.
    return std::clamp((static_cast<std::int32_t>(value_.shown) - 1) / per_bar_, 0, 2);
}

void dp_drawer_t::refresh() {
    const std::int32_t n = filled_bar();
    const auto shown = static_cast<std::int32_t>(value_.shown);
    for (std::int32_t bar = 0; bar < 3; ++bar) {
        const bar_place_t& place = kBarPlaces[n][bar];
        const double alpha = bar <= n ? loss_level : 0.0;
        bars_[bar]->set_position(kBarX + place.dx, kBarY + place.dy);
        bars_[bar]->set_scale(place.scale, place.scale);
        bars_[bar]->set_alpha(alpha);
        for (std::int32_t part = 0; part < 3; ++part) {
            widget::image_gauge_t& segment = *segments_[bar * 3 + part];
            segment.set_position(kBarX + place.dx, kBarY + place.dy);
            segment.set_scale(place.scale, place.scale);
            segment.set_alpha(alpha);
            // The segments take the whole DP value; the ranges set in the constructor decide which
            // part of it a segment stands for.
            segment.set_value(per_bar_ > 0 ? shown : 0);
        }
    }
    // Widened to 64 bits so that the multiplication by 100 cannot overflow. With a base of 60, 45
    // DP shows as 75.
    const std::int64_t percent =
        percent_base_ > 0 ? static_cast<std::int64_t>(shown) * 100 / percent_base_ : 0;
    percent_->set_number(static_cast<std::uint32_t>(percent));
    percent_->set_alpha(loss_level);
}

void dp_drawer_t::show(bool immediate) {
    // Cancels a pending countdown even when the panel has no owner and cannot move.
    hide_timer = -1.0;
    if (owner() != nullptr) move({kShownX, kY}, immediate, /*remove_on_arrival=*/false);
}

void dp_drawer_t::hide(bool immediate) {
    // Zero stops the countdown in advance from firing again, as it tests for values above 0.
    hide_timer = 0.0;
    if (owner() != nullptr) move({kHiddenX, kY}, immediate, /*remove_on_arrival=*/true);
}

void dp_drawer_t::advance(const advance_info_t& info) {
    // The countdown and the chase stand still while the scene is not advancing, but the base class
    // is called regardless.
    if (info.advancing) {
        if (hide_timer > 0.0) {
            hide_timer -= info.dt;
            if (hide_timer <= 0.0) hide(false);
        }
        if (value_.step(info.dt)) refresh();
    }
    movable_widgets_drawer_t::advance(info);
}

}  // namespace vessik::Interface
