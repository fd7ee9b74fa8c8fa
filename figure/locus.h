// Trail loci: a fading ribbon swept by the segment between two tracked
// frames of a figure (a blade's tip and hilt during a swing). The locus
// samples the segment every step, widens and fades each sample on its own
// curve, maps a texture along the ribbon in one of four orientations, and
// draws itself in the 3D layer's fourth layer.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/basic_string.h"
#include "core/node.h"
#include "platform/gpu/math.h"
#include "vlib/doc_node.h"

class D3DTexture;

namespace vessik::core {
class scene_3d_t;
}

namespace vessik::puppet {

class locater_t;

// A locus's parameters, shared by every locus that one event starts.
struct locus_param_t {
    double life = DBL_MAX;              // seconds of sampling
    std::uint32_t colour = 0xFFFFFFFF;  // ARGB; the alpha byte comes from `alpha`
    float alpha = 1.0f;
    std::int32_t fade_curve = 20;  // easing curve numbers (vlib/easing.h)
    double fade_time = 0.5;        // seconds a sample takes to fade out
    std::int32_t grow_curve = 20;
    double grow_time = 0.5;            // seconds a sample takes to widen
    float grow_factor = 1.0f;          // final width of a sample; 1 keeps it
    std::int32_t steps = 60;           // figure steps per second while the locus is fed; at least 1
    basic_string_t<char> texture;      // picture name, empty for none
    std::optional<std::int32_t> mode;  // texture orientation 0..3, replaces the figure's
    std::optional<float> repeat;       // texture repeats along the ribbon
};

// The parameters from the elements of `array` from `first` on, in the
// order of the fields above; a missing or unreadable element keeps its
// default.
locus_param_t read_locus_param(const doc_node_t& array, std::size_t first);

// The locus texture of that picture name (category "bmp"), shared with every
// live locus of the same name; null when it cannot be loaded.
std::shared_ptr<D3DTexture> locus_texture(const std::string& name);

class locus_t : public render::node_t {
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
    void sample(double dt);
    // Widens and fades the samples; false once the locus is finished.
    bool update(double dt);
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
