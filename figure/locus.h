// Trail loci: a fading ribbon swept by the segment between two tracked
// frames of a figure (a blade's tip and hilt during a swing). The locus
// samples the segment every step, widens and fades each sample on its own
// curve, maps a texture along the ribbon in one of four orientations, and
// draws itself in the 3D layer's fourth layer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/node.h"
#include "figure/figure_extras.h"
#include "platform/gpu/math.h"

class D3DTexture;

namespace vessik::core {
class scene_3d_t;
}

namespace vessik::puppet {

class locater_t;

// The locus texture of that picture name (category "bmp"), shared with every
// live locus of the same name; null when it cannot be loaded.
std::shared_ptr<D3DTexture> locus_texture(const std::string& name);

class locus_t final : public render::node_t, public locus_i {
public:
    // 24 bytes, as the strips are drawn.
    struct vertex_t {
        gpu::Vector3 position;
        std::uint32_t colour;
        float u, v;
    };
    struct sample_t {
        gpu::Vector3 direction;  // unit vector from the first end to the second
        float length;
        double grow = 0;  // widening progress 0..1
        double fade = 0;  // fading progress 0..1
        double time = 0;  // locus time when taken
    };

    // Either end may be empty (the other stands in); `mode` is taken AND 3.
    locus_t(std::array<std::unique_ptr<locater_t>, 2> anchors,
            std::shared_ptr<const locus_param_t> param, std::shared_ptr<D3DTexture> texture,
            std::int32_t mode, float repeat);
    ~locus_t() override;

    // Takes one sample of the segment, while the locus still samples and
    // time went on (or it has none yet).
    void sample(double dt) override;
    // Widens and fades the samples; false once the locus is finished.
    bool update(double dt) override;
    std::uint32_t steps() const override { return static_cast<std::uint32_t>(param_->steps); }
    // Draws the two strips in layer 4.
    void render(const render::layer_record_t& layer) override;

    const std::vector<sample_t>& samples() const { return samples_; }
    const std::vector<vertex_t>& coloured() const { return coloured_; }
    const std::vector<vertex_t>& white() const { return white_; }
    std::int32_t mode() const { return mode_; }
    float repeat() const { return repeat_; }

private:
    void draw_strip(const std::vector<vertex_t>& strip) const;

    std::array<std::unique_ptr<locater_t>, 2> anchors_;
    std::shared_ptr<const locus_param_t> param_;
    std::shared_ptr<D3DTexture> texture_;
    std::int32_t mode_;
    float repeat_;
    double total_ = 0;
    double life_;
    std::uint32_t colour_;  // the parameters' colour with the alpha byte of their alpha
    std::vector<sample_t> samples_;
    std::vector<vertex_t> coloured_;
    std::vector<vertex_t> white_;
};

// A locus registered in `host`'s render list; the caller holds it.
std::shared_ptr<locus_t> make_locus(core::scene_3d_t& host,
                                    std::array<std::unique_ptr<locater_t>, 2> anchors,
                                    std::shared_ptr<const locus_param_t> param,
                                    std::shared_ptr<D3DTexture> texture, std::int32_t mode,
                                    float repeat);

}  // namespace vessik::puppet
