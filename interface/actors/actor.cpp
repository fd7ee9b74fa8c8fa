// Making an actor's figure, placing it, and the residuum it leaves.
#include "interface/actors/actor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "figure/figure.h"
#include "figure/round_shadow.h"
#include "interface/actors/actor_table.h"

namespace vessik::Interface {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Above this height an actor fades out, fully at this height plus the span.
constexpr float kFadeHeight = 10.0f;
constexpr float kFadeSpan = 20.0f;
// A record flag: the actor takes no part in halts and aura warm-ups.
constexpr std::uint8_t kNoUnitFlag = 0x80;
// The record's overlay motion plays over every other motion of the figure,
// for as long as the actor lives.
constexpr std::int32_t kOverlayPattern = -1;
constexpr std::int32_t kOverlayPriority = static_cast<std::int32_t>(0x80007fffu);

bool has_nan(const gpu::Vector3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

gpu::Vector3 plus(const gpu::Vector3& a, const gpu::Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

bool same(const gpu::Vector3& a, const gpu::Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The offset that draws a unit of size x size cells over the middle of its
// square rather than over its first cell.
gpu::Vector3 centring_for_size(std::int32_t size) {
    const float half = static_cast<float>(size - 1) * kCellWorld * 0.5f;
    return {half, 0.0f, -half};
}

}  // namespace

std::string sprite_resource(const actorinf_t& record) {
    if (record.kind_letter() == 'S' && record.number() == -1) return "BATTLE\\ITEM";
    char name[32];
    std::snprintf(name, sizeof name, "UNIT\\CH%03d", record.number());
    return name;
}

void keep_load_accelerator(std::vector<std::shared_ptr<void>>& owners) {
    owners.push_back(puppet::keep_load_accelerator());
}

loaded_figure_t load_figure(core::scene_3d_t* scene, const actorinf_t& record, bool unit_flag,
                            float scale, float alpha, bool figure_option) {
    loaded_figure_t loaded;
    const float figure_scale = scale * record.scale();
    switch (record.kind_letter()) {
        case 'E':
            loaded.figure =
                puppet_t::make_effect(scene, record.number(), static_cast<std::uint8_t>(unit_flag),
                                      /*value=*/0, figure_scale, record.folder_sign(),
                                      std::bit_cast<float>(record.effect_parameter2()),
                                      /*detached=*/false);
            break;
        case 'M':
            loaded.figure = puppet_t::make(scene, puppet::kKindModel, model_path(record),
                                           figure_scale, /*argument=*/figure_option ? 0 : 1,
                                           /*detached=*/false);
            break;
        default:
            loaded.figure = puppet_t::make(scene, puppet::kKindSprite, sprite_resource(record),
                                           figure_scale, /*argument=*/0, /*detached=*/false);
            break;
    }
    if (loaded.figure && alpha != 1.0f)
        loaded.alpha_factor = loaded.figure->raw->push_factor(alpha);
    return loaded;
}

actor_t::actor_t(const unit_actor_init_t& init, const actor_args_t& args)
    : residua_(args.residua),
      centring_offset_(centring_for_size(init.size)),
      draw_position_(centring_offset_),
      yaw_(args.yaw),
      record_id_(init.record_id),
      record_(args.record),
      base_scale_(init.scale),
      unit_(init.unit),
      size_(init.size),
      unit_flag_((record_.flags() & kNoUnitFlag) == 0 && args.unit_flag) {
    loaded_figure_t loaded =
        load_figure(args.scene, record_, unit_flag_, init.scale, init.alpha, args.figure_option);
    figure_ = std::move(loaded.figure);
    alpha_factor_ = std::move(loaded.alpha_factor);
    const std::string_view overlay = record_.overlay_motion();
    if (figure_ && !overlay.empty())
        kept_handles_.push_back(figure_->raw->add_passive(std::string(overlay), kOverlayPattern,
                                                          /*callback=*/nullptr, kOverlayPriority,
                                                          /*flag=*/true, /*force=*/false));
    if (!has_nan(args.world)) {
        base_position_ = args.world;
        draw_position_ = plus(base_position_, centring_offset_);
    }
    if (figure_) {
        puppet::implement_t& figure = *figure_->raw;
        figure.offset = {0.0f, record_.height_offset() * init.scale, record_.depth_offset()};
        if (!has_nan(args.world)) place_figure();
        // No shadow for a size of 0 or less.
        puppet::set_shadow(figure, record_.shadow(), static_cast<float>(init.shadow),
                           {0.0f, 0.0f, -record_.depth_offset()});
    }
}

actor_t::~actor_t() {
    if (const auto residua = residua_.lock()) residua->try_emplace(unit_, *this);
    while (!kept_handles_.empty()) kept_handles_.pop_back();
}

void actor_t::place_figure() {
    if (figure_) figure_->raw->base = draw_position_;
}

void actor_t::update_position() {
    draw_position_ = plus(base_position_, centring_offset_);
    place_figure();
}

void actor_t::set_position(const gpu::Vector3& position) {
    if (same(position, base_position_)) return;
    if (!(position.y == base_position_.y) && figure_) {
        const float f = 1.0f - (position.y - kFadeHeight) / kFadeSpan;
        if (f >= 1.0f) {
            height_fade_.reset();
        } else {
            if (!height_fade_) height_fade_ = figure_->raw->push_factor(1.0);
            *height_fade_ = std::clamp(f, 0.0f, 1.0f);
        }
    }
    base_position_ = position;
    update_position();
}

void actor_t::set_alpha(float alpha) {
    if (alpha == 1.0f || !figure_) {
        alpha_factor_.reset();
        return;
    }
    alpha_factor_ = figure_->raw->push_factor(alpha);
}

void actor_t::vanish() {
    if (figure_) kept_handles_.push_back(figure_->raw->push_factor(0.0));
}

const float* actor_t::figure_scale() const {
    static const float kUnscaled[2] = {1.0f, 1.0f};
    return figure_ ? &figure_->raw->scale_x : kUnscaled;
}

float actor_t::width() const {
    return world_width(record_, figure_scale()[0], scale_ratio_);
}

float actor_t::height() const {
    const float height = record_.height();
    if (std::isnan(height)) return 1.0f;
    return figure_scale()[1] * height * scale_ratio_;
}

float actor_t::ground_level() const {
    // The figure keeps no ground level of its own yet: it stands on its base.
    return base_position_.y;
}

}  // namespace vessik::Interface
