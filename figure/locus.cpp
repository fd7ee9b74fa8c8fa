/*
 * Builds and draws a ribbon from pairs of points read from two tracked frames. sample() appends
 * one record and two vertices to each of two strips, one tinted and one white. update() moves the
 * locus clock, rewrites texture coordinates, widens and fades the records, and drops the faded
 * ones at the front. render() sends the strips to the device. Record i owns vertices 2i and 2i+1
 * in both strips, so the three vectors must grow and shrink together.
 */
#include "figure/locus.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "figure/holder.h"
#include "figure/shared_texture.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_records.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "vlib/easing.h"
#include "vlib/path_table.h"

namespace vessik::puppet {

namespace {

constexpr std::size_t kReservedSamples = 50;
constexpr std::int32_t kLocusLayer = 4;
constexpr std::uint32_t kAlphaReference = 16;
// The 3D layer's blend presets: ordinary alpha blending and additive.
constexpr int kColouredBlend = 1;
constexpr int kGlowBlend = 2;

// Rounds before clamping, and halves go away from zero: an alpha of 0.5 arrives as 127.5 and
// becomes 128.
std::uint32_t alpha_byte(double value) {
    return static_cast<std::uint32_t>(std::clamp(std::round(value), 0.0, 255.0));
}

std::uint32_t with_alpha(std::uint32_t colour, std::uint32_t alpha) {
    return (colour & 0xFFFFFFu) | (alpha << 24);
}

// Holds weak references, so the cache does not keep a texture loaded once its last user lets go.
std::map<std::string, std::weak_ptr<D3DTexture>>& texture_cache() {
    static std::map<std::string, std::weak_ptr<D3DTexture>> cache;
    return cache;
}

}  // namespace

std::shared_ptr<D3DTexture> locus_texture(const std::string& name) {
    if (name.empty()) return nullptr;
    // The reference stays good across later insertions because map nodes do not move. An expired
    // entry is filled again in place, and a failed load leaves it empty, so the next call tries
    // once more.
    std::weak_ptr<D3DTexture>& slot = texture_cache()[name];
    if (auto held = slot.lock()) return held;
    auto texture = load_shared_texture(CPathTable::Get(path_category::kPicture, name.c_str()));
    slot = texture;
    return texture;
}

// Members are initialised in declaration order, so life_ and colour_ read param_ after null
// parameters have been replaced by defaults. The mask keeps the mode in 0..3: 5 becomes 1 and -1
// becomes 3.
locus_t::locus_t(std::array<std::unique_ptr<locater_t>, 2> anchors,
                 std::shared_ptr<const locus_param_t> param, std::shared_ptr<D3DTexture> texture,
                 std::int32_t mode, float repeat)
    : anchors_(std::move(anchors)),
      param_(param ? std::move(param) : std::make_shared<const locus_param_t>()),
      texture_(std::move(texture)),
      mode_(mode & 3),
      repeat_(repeat),
      life_(param_->life),
      colour_(with_alpha(param_->colour, alpha_byte(static_cast<double>(param_->alpha) * 255.0))) {
    // Capacity for 50 samples at two vertices each; a longer trail still works but reallocates.
    samples_.reserve(kReservedSamples);
    coloured_.reserve(2 * kReservedSamples);
    white_.reserve(2 * kReservedSamples);
}

locus_t::~locus_t() = default;

void locus_t::sample(double dt) {
    // Sampling ends when the clock reaches the life, though existing samples go on fading. A step
    // of zero is let through while the ribbon is empty, so it can get its first sample without
    // waiting for time to pass.
    if (!(life_ > total_) || (dt <= 0 && !samples_.empty())) return;
    locater_t* first = anchors_[0] ? anchors_[0].get() : anchors_[1].get();
    // With one anchor missing both ends read the same frame, which gives a ribbon of zero width.
    locater_t* second = anchors_[1] ? anchors_[1].get() : anchors_[0].get();
    if (first == nullptr) return;
    const gpu::Vector3 a = first->position();
    const gpu::Vector3 b = second->position();
    const gpu::Vector3 span = b - a;
    // The sample keeps the direction and the unwidened length, so update() can compute the width
    // afresh from them instead of scaling a vertex that was already moved.
    samples_.push_back({gpu::Vec3Normalize(span), gpu::Vec3Length(span), 0.0, 0.0, total_});
    const std::uint32_t colour = colour_;
    coloured_.push_back({a, colour, 0.0f, 0.0f});
    coloured_.push_back({b, colour, 1.0f, 0.0f});
    white_.push_back({a, 0xFFFFFFFFu, 0.0f, 0.0f});
    white_.push_back({b, 0xFFFFFFFFu, 1.0f, 0.0f});
}

// The clock moves before the samples are aged, and a step of zero or less changes nothing and
// keeps the locus alive. The result turns false when no sample is left and the life is over, so
// the tail fades out after sampling has ended.
bool locus_t::update(double dt) {
    if (dt <= 0) return true;
    total_ += dt;
    const locus_param_t& p = *param_;
    const double newest = samples_.empty() ? 0.0 : samples_.back().time;
    const std::uint32_t alpha_of_colour = colour_ >> 24;
    // Starts at the sample count, so if no sample is still fading the whole trail is dropped.
    std::size_t first_live = samples_.size();
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        // These pointers into the vectors hold because nothing is added or erased until the loop
        // has ended.
        sample_t& s = samples_[i];
        vertex_t* c = &coloured_[2 * i];
        vertex_t* w = &white_[2 * i];
        // Along the ribbon from the oldest sample (0) to the newest; the
        // first sample is both while it is alone.
        const float e = newest > 0 ? static_cast<float>(s.time / newest) * repeat_ : 0.0f;
        std::array<float, 4> uv{};  // A u, A v, B u, B v
        // Modes 0 and 1 run the texture along the ribbon by v and by u; modes 2 and 3 are the same
        // two turned by half a turn. With samples at 0.1 and 0.2 and a repeat of 1, e is 0.5 and
        // 1.
        switch (mode_) {
            case 0:
                uv = {0.0f, e, 1.0f, e};
                break;
            case 1:
                uv = {e, 0.0f, e, 1.0f};
                break;
            case 2:
                uv = {1.0f, 1.0f - e, 0.0f, 1.0f - e};
                break;
            default:
                uv = {1.0f - e, 1.0f, 1.0f - e, 0.0f};
                break;
        }
        for (vertex_t* pair : {c, w}) {
            pair[0].u = uv[0];
            pair[0].v = uv[1];
            pair[1].u = uv[2];
            pair[1].v = uv[3];
        }
        // End A stays where it was sampled and B moves out along the stored direction. With a
        // factor of 2 and a curve value of 0.5 the width is 0.5 * 1 + 1 = 1.5 times the sampled
        // length. Once grow reaches 1, B has its final place and this step is skipped.
        if (s.grow < 1.0) {
            s.grow = p.grow_time <= 0 ? 1.0 : std::min(1.0, s.grow + dt / p.grow_time);
            const double width =
                p.grow_factor == 1.0f
                    ? 1.0
                    : ease_curve(p.grow_curve, s.grow) * (p.grow_factor - 1.0) + 1.0;
            const gpu::Vector3 b =
                c[0].position + s.direction * (s.length * static_cast<float>(width));
            c[1].position = b;
            w[1].position = b;
        }
        // Both strips fade by the same alpha: a base of 128 and a curve value of 0.25 give 96. A
        // fade time of zero or less ends the sample in its first update.
        if (s.fade < 1.0) {
            s.fade = p.fade_time > 0 ? s.fade + dt / p.fade_time : 1.0;
            if (s.fade < 1.0) {
                const std::uint32_t alpha =
                    alpha_byte((1.0 - ease_curve(p.fade_curve, s.fade)) * alpha_of_colour);
                c[0].colour = c[1].colour = with_alpha(colour_, alpha);
                w[0].colour = w[1].colour = with_alpha(0xFFFFFFu, alpha);
                first_live = std::min(first_live, i);
            } else {
                s.fade = 1.0;
                c[0].colour = c[1].colour = w[0].colour = w[1].colour = 0;
            }
        }
    }
    // Samples that have faded out before the first live one are never seen
    // again: drop them, so that a locus that samples for its whole life
    // keeps only its visible tail.
    const auto dropped = static_cast<std::ptrdiff_t>(first_live);
    // The same samples leave all three vectors, two vertices for each, which keeps the indices
    // matched.
    samples_.erase(samples_.begin(), samples_.begin() + dropped);
    coloured_.erase(coloured_.begin(), coloured_.begin() + 2 * dropped);
    white_.erase(white_.begin(), white_.begin() + 2 * dropped);
    if (!samples_.empty()) return true;
    return life_ > total_;
}

// Each vertex after the second adds a triangle: three samples are six vertices and four triangles.
// The subtraction is unsigned, so the strip must hold at least two vertices; render() sees to that
// by asking for two samples.
void locus_t::draw_strip(const std::vector<vertex_t>& strip) const {
    gpu::Device* d = graphic::device();
    if (d == nullptr) return;
    d->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip,
                       static_cast<std::uint32_t>(strip.size() - 2), strip.data(),
                       sizeof(vertex_t));
}

void locus_t::render(const render::layer_record_t& layer) {
    // `second` marks a repeated pass over the layer: the ribbon draws once.
    if (layer.layer != kLocusLayer || layer.second || samples_.size() < 2) return;
    graphic::state_stack_t states;
    states.render(gpu::kRsLighting, 0);
    states.render(gpu::kRsZEnable, 1);
    // The ribbon is hidden by nearer geometry but leaves no depth of its own, so it does not cut
    // into what is drawn after it.
    states.render(gpu::kRsZWriteEnable, 0);
    states.render(gpu::kRsAlphaTestEnable, 1);
    // Pixels with an alpha of 16 or less are rejected, which includes those of samples whose
    // colour was set to 0.
    states.render(gpu::kRsAlphaRef, kAlphaReference);
    states.render(gpu::kRsAlphaFunc, gpu::kCmpGreater);
    states.render(gpu::kRsCullMode, gpu::kCullNone);
    graphic::blend_guard_t blend;
    // Captured before either preset is applied, while the blend state is still the one found on
    // entry.
    blend.capture();
    if (texture_) {
        states.modulating_stage(0);
        graphic::fvf_guard fvf(gpu::kFvfXyz | gpu::kFvfDiffuse | gpu::kFvfTex1);
        graphic::texture_stage_guard bound(texture_.get());
        graphic::apply_blend_preset(kColouredBlend);
        // Each strip is drawn twice to strengthen it: with ordinary blending an alpha of 0.5
        // covers 75 percent after two passes. The white strip then adds the texture's own colours,
        // without the tint, on top.
        draw_strip(coloured_);
        draw_strip(coloured_);
        graphic::apply_blend_preset(kGlowBlend);
        draw_strip(white_);
        draw_strip(white_);
    } else {
        // The format leaves out the texture coordinates that end each vertex; the explicit stride
        // in draw_strip() skips over them.
        graphic::fvf_guard fvf(gpu::kFvfXyz | gpu::kFvfDiffuse);
        graphic::texture_stage_guard bound(nullptr);
        graphic::apply_blend_preset(kGlowBlend);
        draw_strip(coloured_);
    }
}

std::shared_ptr<locus_t> make_locus(core::scene_3d_t& host,
                                    std::array<std::unique_ptr<locater_t>, 2> anchors,
                                    std::shared_ptr<const locus_param_t> param,
                                    std::shared_ptr<D3DTexture> texture, std::int32_t mode,
                                    float repeat) {
    auto locus = std::make_shared<locus_t>(std::move(anchors), std::move(param), std::move(texture),
                                           mode, repeat);
    return host.nodes().add(std::move(locus));
}

}  // namespace vessik::puppet
