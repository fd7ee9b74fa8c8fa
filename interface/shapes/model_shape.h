// A model record's figure standing at a screen point: the record's model is
// turned 45 degrees, faces the camera's orientation, leans back by the
// height of the point on the frame (-35 degrees at the top, -5 at the
// bottom) and is sized so that 64 design pixels of screen offset match its
// base scale. The 3-D host renders it with the scene's models.
#pragma once

#include <cstdint>
#include <memory>

#include "core/node.h"
#include "interface/shapes/pops.h"
#include "platform/gpu/math.h"

class CModel;

namespace vessik::core {
class scene_3d_t;
}  // namespace vessik::core

namespace vessik::Interface {

class actorinf_t;

class model_shape_t final : public render::node_t, public shape_t {
public:
    // Loads the record's model (a record whose model does not load gives a
    // shape that shows and does nothing) and selects its first animation of
    // "STAND", "MOVE", "STOP"; the model is not drawn until placed.
    explicit model_shape_t(const actorinf_t& record);
    ~model_shape_t() override;
    model_shape_t(const model_shape_t&) = delete;
    model_shape_t& operator=(const model_shape_t&) = delete;

    // Screen pixels; the pitch follows the point's height on the frame.
    void set_position(float x, float y) override;
    void set_scale(float scale) override;
    // Stored as alpha x 255 + 0.5, truncated and clamped to 0..255; the
    // meshes take it at the next render.
    void set_alpha(double alpha) override;

    // Places the model for this frame's camera (only when the placement
    // changed) and gives the meshes a changed alpha.
    void prepare(const render::view_record_t* view) override;
    void render(const render::layer_record_t&) override {}

    // Null when the model did not load.
    const CModel* model() const { return model_; }
    float pitch() const { return pitch_; }
    float base_scale() const { return base_scale_; }
    int alpha() const { return alpha_; }
    const gpu::Matrix& world() const { return world_; }

private:
    CModel* model_ = nullptr;  // holds one reference
    float x_ = 0.0f, y_ = 0.0f;
    float pitch_ = 0.0f;
    float scale_ = 1.0f;
    float base_scale_;
    int alpha_ = 255;
    int applied_alpha_ = 255;
    gpu::Matrix world_;
};

// The record's model shape in the host's render list.
std::shared_ptr<model_shape_t> make_model_shape(core::scene_3d_t& host, const actorinf_t& record);

}  // namespace vessik::Interface
