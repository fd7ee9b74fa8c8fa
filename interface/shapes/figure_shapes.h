// A btActor record's figure shown flat on the screen rather than standing
// on the battle floor: the sprite shape (the record's sprite animation drawn
// at a screen point), the adapter that lets a pop place a figure shape in
// design pixels, and the screen figure that owns a shape at a point and
// bobs when its record floats. Screen points are back-buffer pixels; design
// points are pixels of the 1280 x 720 frame.
#pragma once

#include <cstdint>
#include <memory>

#include "core/node.h"
#include "interface/shapes/pops.h"

class ISprite;

namespace vessik::core {
class core_t;
class has_3d_t;
}  // namespace vessik::core

namespace vessik::Interface {

class actorinf_t;
class interface_t;

// The draw order of the pops' figures.
inline constexpr int kFigureShapeDrawOrder = 0x7fff8006;

// The record's sprite "unit\chNNN" playing "STAND_1" (else "RUN_1", else
// "BASIC_1") with linear filtering, in the core's draw list. A record whose
// sprite does not load still gives a shape; it shows and does nothing.
class sprite_shape_t final : public draw::node_t, public shape_t {
public:
    sprite_shape_t(const actorinf_t& record, int draw_order);
    ~sprite_shape_t() override;
    sprite_shape_t(const sprite_shape_t&) = delete;
    sprite_shape_t& operator=(const sprite_shape_t&) = delete;

    // Screen pixels.
    void set_position(float x, float y) override;
    // The sprite's scales become scale x the record's scale x 0.575.
    void set_scale(float scale) override;
    // The colour's alpha byte becomes alpha x 255 + 0.5, truncated and
    // clamped to 0..255; the colour bytes stay.
    void set_alpha(double alpha) override;
    // Nothing at alpha 0; the sprite shows only inside this draw, so that
    // the frame's sprite pass never draws it.
    void draw(draw::context_t& context) override;

    // Null when the sprite did not load.
    const ISprite* sprite() const { return sprite_.get(); }

private:
    std::unique_ptr<ISprite> sprite_;
    float base_scale_;
};

// The alpha byte of an alpha from 0 to 1: alpha x 255 + 0.5, truncated and
// clamped to 0..255.
std::uint8_t shape_alpha_byte(double alpha);

std::shared_ptr<sprite_shape_t> make_sprite_shape(core::core_t& core, const actorinf_t& record,
                                                  int draw_order);
// The record's figure shape in screen pixels: a sprite shape for an 'S'
// record, in the core's draw list; a model shape for an 'M' record, in the
// 3-D host's render list (none without a host). Empty for any other kind.
std::shared_ptr<shape_t> make_shape(core::core_t& core, core::has_3d_t* host,
                                    const actorinf_t& record);

// A figure shape placed, scaled and faded in design pixels: the point goes
// to the frame's origin plus point x `frame scale`, the scale is multiplied
// by the base scale, the alpha passes unchanged.
class shape_ex final : public shape_t {
public:
    shape_ex(std::shared_ptr<shape_t> inner, float base_scale);
    void set_position(float x, float y) override;
    void set_scale(float scale) override;
    void set_alpha(double alpha) override;
    float base_scale() const { return base_scale_; }
    const std::shared_ptr<shape_t>& inner() const { return inner_; }

private:
    std::shared_ptr<shape_t> inner_;
    float base_scale_;
};

// The record's figure as a pop's shape: base scale = pop scale x scale x
// frame scale x the btConfig value 82 (0.5 by default), in single
// precision in that order. Empty when the record gives no figure shape.
std::shared_ptr<shape_ex> make_shape_ex(core::core_t& core, core::has_3d_t* host,
                                        const actorinf_t& record);
// The high pop (kind 3) of a figure shape.
std::shared_ptr<pop_any_t> pop_figure(core::core_t& core, stratum::point_t cell,
                                      std::shared_ptr<shape_t> shape);
// Pops the figure of the actor table's record `id` over the cell: only a
// model ('M') or sprite ('S') record pops. Returns the pop, empty when none.
std::shared_ptr<pop_any_t> pop_figure_at(core::core_t& core, core::has_3d_t* host, std::int32_t id,
                                         stratum::point_t cell);

// A figure shown flat on the screen until its owner lets it go.
class puppet_t {
public:
    virtual ~puppet_t() = default;
    virtual void set_alpha(double alpha) = 0;
};

// A screen figure of a shape at a screen point. A figure of a floating
// record (flag 0x4) bobs five design pixels up and down, one cycle every pi
// seconds, while the scene advances; any other stays where it was put.
class puppet_ex : public advancer::node_t, public puppet_t {
public:
    puppet_ex(float x, float y, float scale, std::shared_ptr<shape_t> shape, double alpha);
    void advance(const advance_info_t& info) override;
    void set_alpha(double alpha) override;

    const std::shared_ptr<shape_t>& shape() const { return shape_; }
    double elapsed() const { return elapsed_; }

private:
    std::shared_ptr<shape_t> shape_;
    float x_, y_;
    double elapsed_ = 0.0;
};

// The screen figure of `shape` at the screen point; in the core's advancer
// list when the record floats.
std::shared_ptr<puppet_ex> make_puppet_ex(core::core_t& core, const actorinf_t& record, float x,
                                          float y, float scale, std::shared_ptr<shape_t> shape,
                                          double alpha);
// Adds the figure to the core's advancer list when the record floats.
void register_floating(core::core_t& core, const actorinf_t& record,
                       const std::shared_ptr<puppet_ex>& puppet);

}  // namespace vessik::Interface
