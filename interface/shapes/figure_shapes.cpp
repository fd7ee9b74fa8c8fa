// Figure shapes on the screen: the sprite shape, the pops' design-pixel
// adapter and the screen figure that bobs.
#include "interface/shapes/figure_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/frame_hooks.h"
#include "core/scene_core.h"
#include "data/records/actor_record.h"
#include "data/rules/config.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "graphics/sprites/sprite_player.h"
#include "interface/actors/actor_table.h"
#include "interface/shapes/model_shape.h"

namespace vessik::Interface {
namespace {

// Puts actor figures on the screen behind one shape interface with position, scale and alpha. The
// record's kind letter picks a sprite or a model shape; for a pop, an adapter around it converts
// design pixels to screen pixels before forwarding each call. A puppet instead drives a shape
// directly in screen pixels and moves it again on each advancing step if its record floats.
// Failure shows up as an empty pointer, except that a sprite shape whose sprite did not load still
// exists and ignores its setters.
constexpr float kSpriteBaseScale = 0.575f;
constexpr std::uint32_t kStandPlay = ISprite::kPlaying | ISprite::kLoop;
constexpr int kSpriteMipLevels = 3;
constexpr std::int32_t kLinearFilter = 2;
constexpr std::int32_t kPopFigureScaleValue = 82;
constexpr float kPopFigureScaleDefault = 0.5f;
constexpr std::uint8_t kFloatingFlag = 0x04;
constexpr std::int32_t kHighPop = 3;
// The bob's height in design pixels.
constexpr double kBobHeight = 5.0;

}  // namespace

// Rounds to the nearest byte: 0.5 gives 128. The comparison is written so that NaN also ends at 0,
// and the upper limit is applied before the cast because converting an out-of-range double to a
// byte is undefined.
std::uint8_t shape_alpha_byte(double alpha) {
    const double scaled = std::trunc(alpha * 255.0 + 0.5);
    if (!(scaled > 0.0)) return 0;
    return static_cast<std::uint8_t>(std::min(scaled, 255.0));
}

sprite_shape_t::sprite_shape_t(const actorinf_t& record, int draw_order)
    : base_scale_(record.scale() * kSpriteBaseScale) {
    char path[260];
    // The number is padded to three digits, so record 7 loads unit\ch007.
    std::snprintf(path, sizeof path, "unit\\ch%03d", record.number());
    sprite_ = CreateSprite(path, kSpriteMipLevels);
    if (sprite_) {
        // Stops at the first animation the sprite accepts; the order is the order of preference.
        for (const char* name : {"STAND_1", "RUN_1", "BASIC_1"})
            if (sprite_->SetAnimation(name, kStandPlay, 0.0)) break;
        sprite_->texture_filter = kLinearFilter;
    }
    set_priority_id(draw_order);
    set_depth(1.0f);
}

sprite_shape_t::~sprite_shape_t() = default;

void sprite_shape_t::set_position(float x, float y) {
    if (!sprite_) return;
    sprite_->position[0] = x;
    sprite_->position[1] = y;
    sprite_->position[2] = 0.0f;
}

void sprite_shape_t::set_scale(float scale) {
    if (!sprite_) return;
    // Computed afresh from the record's base, so repeated calls replace the scale instead of
    // accumulating.
    sprite_->scale_x = sprite_->scale_y = scale * base_scale_;
}

void sprite_shape_t::set_alpha(double alpha) {
    if (!sprite_) return;
    sprite_->color = (sprite_->color & 0x00FFFFFFu) |
                     (static_cast<std::uint32_t>(shape_alpha_byte(alpha)) << 24);
}

void sprite_shape_t::draw(draw::context_t&) {
    if (!sprite_ || (sprite_->color >> 24) == 0) return;
    sprite_->play_flags |= ISprite::kVisible;
    sprite_->Draw(/*set_blend=*/true);
    sprite_->play_flags &= ~ISprite::kVisible;
}

std::shared_ptr<sprite_shape_t> make_sprite_shape(core::core_t& core, const actorinf_t& record,
                                                  int draw_order) {
    auto shape = std::make_shared<sprite_shape_t>(record, draw_order);
    // A shape without a sprite is returned but stays out of the draw list.
    if (shape->sprite() != nullptr) core.draw_tree().add(shape);
    return shape;
}

std::shared_ptr<shape_t> make_shape(core::core_t& core, core::has_3d_t* host,
                                    const actorinf_t& record) {
    if (record.kind_letter() == 'S') return make_sprite_shape(core, record, kFigureShapeDrawOrder);
    if (record.kind_letter() != 'M') return nullptr;
    // The cast also yields null for a null host, so a model record then gives no shape, while a
    // sprite record never needs the host.
    auto* scene = dynamic_cast<core::scene_3d_t*>(host);
    return scene != nullptr ? make_model_shape(*scene, record) : nullptr;
}

// The inner shape must not be null, since the setters call it unchecked; make_shape_ex returns
// empty before it would wrap nothing.
shape_ex::shape_ex(std::shared_ptr<shape_t> inner, float base_scale)
    : inner_(std::move(inner)), base_scale_(base_scale) {}

void shape_ex::set_position(float x, float y) {
    const app::content_rect_t& frame = app::content_rect();
    const auto s = static_cast<float>(app::screen_scale());
    // With the frame's corner at (0, 60) and a frame scale of 1.5, design point (100, 200) lands
    // on pixel (150, 360).
    inner_->set_position(static_cast<float>(frame.left) + x * s,
                         static_cast<float>(frame.top) + y * s);
}

void shape_ex::set_scale(float scale) {
    inner_->set_scale(scale * base_scale_);
}

void shape_ex::set_alpha(double alpha) {
    inner_->set_alpha(alpha);
}

std::shared_ptr<shape_ex> make_shape_ex(core::core_t& core, core::has_3d_t* host,
                                        const actorinf_t& record) {
    std::shared_ptr<shape_t> inner = make_shape(core, host, record);
    if (!inner) return nullptr;
    float base = record.pop_scale() * record.scale();
    // The frame scale is already part of the base, so callers of set_scale pass a plain design
    // scale and must not multiply it in again.
    base *= static_cast<float>(app::screen_scale());
    base *= battle_config().get_float(kPopFigureScaleValue, kPopFigureScaleDefault);
    return std::make_shared<shape_ex>(std::move(inner), base);
}

std::shared_ptr<pop_any_t> pop_figure(core::core_t& core, stratum::point_t cell,
                                      std::shared_ptr<shape_t> shape) {
    return make_pop_any(core, cell, pop_spec(kHighPop), nullptr, std::move(shape));
}

std::shared_ptr<pop_any_t> pop_figure_at(core::core_t& core, core::has_3d_t* host, std::int32_t id,
                                         stratum::point_t cell) {
    const actorinf_t record = find_actorinf(id);
    // An unknown id or another kind is turned away before any shape is created.
    if (!record || (record.kind_letter() != 'M' && record.kind_letter() != 'S')) return nullptr;
    std::shared_ptr<shape_ex> shape = make_shape_ex(core, host, record);
    return shape ? pop_figure(core, cell, std::move(shape)) : nullptr;
}

puppet_ex::puppet_ex(float x, float y, float scale, std::shared_ptr<shape_t> shape, double alpha)
    : shape_(std::move(shape)), x_(x), y_(y) {
    // An empty shape is allowed; the other methods test for it too.
    if (!shape_) return;
    shape_->set_position(x_, y_);
    shape_->set_scale(scale);
    shape_->set_alpha(alpha);
}

void puppet_ex::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    elapsed_ += 2.0 * info.dt;
    if (!shape_) return;
    // The offset is taken from the fixed y_, so the bob cannot drift. It starts near its full five
    // design pixels below the point and is the same distance above it half a cycle, about 1.57 s,
    // later; at frame scale 1.5 that is 7.5 screen pixels each way.
    const auto bob = static_cast<float>(std::cos(elapsed_) * kBobHeight * app::screen_scale());
    shape_->set_position(x_, y_ + bob);
}

void puppet_ex::set_alpha(double alpha) {
    if (shape_) shape_->set_alpha(alpha);
}

std::shared_ptr<puppet_ex> make_puppet_ex(core::core_t& core, const actorinf_t& record, float x,
                                          float y, float scale, std::shared_ptr<shape_t> shape,
                                          double alpha) {
    auto puppet = std::make_shared<puppet_ex>(x, y, scale, std::move(shape), alpha);
    register_floating(core, record, puppet);
    return puppet;
}

void register_floating(core::core_t& core, const actorinf_t& record,
                       const std::shared_ptr<puppet_ex>& puppet) {
    // The list gets a weak reference, so whoever holds the puppet decides its lifetime and letting
    // it go also ends the bobbing.
    if ((record.flags() & kFloatingFlag) != 0)
        ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(puppet));
}

}  // namespace vessik::Interface
