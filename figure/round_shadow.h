// A figure's round shadow: a soft textured square laid flat under the figure,
// darker for bigger figures, handed every frame into the one shadow batch
// that all figures share and the 3D layer draws in a single call.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "figure/figure_extras.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "platform/gpu/math.h"

namespace vessik::puppet {

class implement_t;
class locater_t;

using shadow_batch_t = core::ROUND_SHADOW::shadow_t;

// The program's shadow batch, textured with "battle\shadow" (null texture
// when the picture is missing), registered in `host`'s list of batches when
// it is not there yet. Built by its first user and again after the last
// user let it go.
std::shared_ptr<shadow_batch_t> shared_shadow_batch(core::scene_3d_t& host);

// Where a shadow lies with its anchors' positions: one anchor gives its
// position, two the x and z halfway between them with the first's y, three
// or more the centre of their bounding sphere; none leaves `given`. The y
// never goes below 1.0.
gpu::Vector3 shadow_placement(std::span<const gpu::Vector3> anchors, const gpu::Vector3& given);

class shadow_t final : public shadow_i {
public:
    // `size`: the square's width in field units at figure scale 1;
    // `darkness`: opacity in percent; `anchors`: frames the shadow follows
    // (may be empty).
    shadow_t(std::shared_ptr<shadow_batch_t> batch, std::vector<std::unique_ptr<locater_t>> anchors,
             float size, float darkness, const gpu::Vector3& offset);
    ~shadow_t() override;
    shadow_t(const shadow_t&) = delete;
    shadow_t& operator=(const shadow_t&) = delete;

    // A copy with copies of the anchors, for a cloned figure.
    std::unique_ptr<shadow_i> clone() const override;
    // The figure's placed position and drawing scale, each frame.
    void set_place(const gpu::Vector3& p, float s) override {
        position = p;
        scale = s;
    }

    // The figure's opacity 0..255. Bigger figures can ask for more than 255
    // through `alpha_scale`: the square is then drawn in several layers.
    void set_alpha(std::int32_t alpha);
    // Places the square at `p` (or the anchors) for a figure of `scale` and
    // hands it into the batch once per batch frame.
    void update(const gpu::Vector3& p, float scale);
    // What the figure does once per drawing pass: the alpha, then, while it
    // is above 0, the update from `position` and `scale`.
    void prepare(std::int32_t alpha) override;

    std::int32_t alpha() const { return alpha_; }
    float alpha_scale() const { return alpha_scale_; }
    std::uint32_t colour() const { return colour_; }
    std::int32_t layers() const { return layers_; }
    const std::array<core::ROUND_SHADOW::vertex_t, 4>& vertices() const { return vertices_; }

    gpu::Vector3 position;
    float scale = 0;

private:
    void hand_in();

    std::shared_ptr<shadow_batch_t> batch_;
    std::vector<std::unique_ptr<locater_t>> anchors_;
    std::vector<gpu::Vector3> anchor_positions_;
    float darkness_;
    std::int32_t alpha_ = 0;
    float alpha_scale_ = 1.0f;
    std::uint32_t colour_ = 0;
    std::int32_t layers_ = 1;
    gpu::Vector3 last_pos_;
    gpu::Vector3 offset_;
    bool has_offset_;
    float last_scale_ = 0;
    float size_;
    gpu::Matrix world_ = gpu::MatrixIdentity();
    std::uint32_t last_frame_;
    std::array<core::ROUND_SHADOW::vertex_t, 4> vertices_;
};

// Gives `figure` a shadow of that size (field units at scale 1), darkness
// (percent) and offset, following the frames its data names as shadow
// anchors; a size of 0 or less, or a figure outside a 3D scene, removes it.
void set_shadow(implement_t& figure, float size, float darkness, const gpu::Vector3& offset);

}  // namespace vessik::puppet
