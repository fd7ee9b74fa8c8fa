// Where the effect test scene's pixels go to waste, with effect numbers 1 to
// 200 live, on the OpenGL back end at 1280 x 720: every screen-space
// textured draw (the effects' billboards, planes and triangles) is
// rasterised once more on the CPU, pixel centre by pixel centre, and each
// pixel is counted as covered, and as wasted when the states make a texel of
// alpha 0 leave no mark and every texel a bilinear sample there reads (level
// 0, wrapped) has alpha 0: the renderer fills it and nothing changes. Per
// frame, by stretch of the frame (frame_stretches_gl.h) and by texture: the
// draws, covered and wasted pixels, printed as a table beside the counters
// of each stretch's totals. Draws in world space (models, ribbons) are
// counted as draws only. The counting is slow; its time is not a figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/graphics/effect_test_run.h"
#include "bench/graphics/frame_stretches_gl.h"
#include "bench/support/program_run.h"
#include "effect/engine/zero_alpha_cull.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/fvf.h"
#include "platform/gpu/resource.h"
#include "tests/support/build_paths.h"
#include "vlib/path_table.h"

namespace {

// Frames counted after the 200 effects start: one restart period at 30 fps.
constexpr int kCountedFrames = 30;

// Totals of one texture in one stretch, summed over the counted frames. A pixel is added once for
// each triangle that covers it, so overdraw counts again, and wasted can never exceed covered.
struct WasteTally {
    std::uint64_t draws = 0, covered = 0, wasted = 0;
};

// By stretch, then by texture name.
using WasteTable = std::map<std::string, std::map<std::string, WasteTally>>;

// A texture's level 0 alpha as a sampler reads it, wrapped.
struct AlphaPlane {
    // A width of 0 means that the alpha could not be read. Test for it before calling Clear or
    // SampleClear, since wrapping by a size of 0 would divide by zero.
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> alpha;

    bool Clear(int x, int y) const {
        // The remainder of a negative number is negative in C++, hence the second addition and
        // remainder: for n = 64, -1 gives -1 + 64 = 63, and 64 gives 0.
        const auto wrap = [](int i, std::uint32_t n) {
            return std::uint32_t((i % int(n) + int(n)) % int(n));
        };
        return alpha[std::size_t{wrap(y, height)} * width + wrap(x, width)] == 0;
    }
    // Whether a bilinear sample at (u, v) reads only texels of alpha 0.
    bool SampleClear(float u, float v) const {
        // Texel centres lie at halves, so the left texel of the pair is found half a texel back:
        // at width 64, u = 0.5 gives 31.5 and reads texels 31 and 32. The floor matters at the
        // edge: u = 0 gives -0.5 and so texel -1, which wraps to 63, where a plain cast would give
        // 0.
        const auto x = int(std::floor(u * float(width) - 0.5f));
        const auto y = int(std::floor(v * float(height) - 0.5f));
        return Clear(x, y) && Clear(x + 1, y) && Clear(x, y + 1) && Clear(x + 1, y + 1);
    }
};

// The A8R8G8B8 level 0 of `texture` from its system-memory copy; empty when
// it has none.
AlphaPlane ReadAlpha(const gpu::BaseTexture* texture) {
    AlphaPlane plane;
    if (texture == nullptr || texture->GetType() != gpu::ResourceType::kTexture) return plane;
    gpu::Surface* surface = static_cast<const gpu::Texture*>(texture)->level(0);
    // Only this format is accepted because the copy below takes alpha from a fixed byte of a
    // four-byte texel. Any refusal returns the plane with width 0, which Count takes as alpha
    // unknown.
    if (surface == nullptr || surface->gpu_dirty || surface->desc().format != gpu::kFmtA8R8G8B8)
        return plane;
    const gpu::SurfaceDesc& desc = surface->desc();
    const auto pitch = std::size_t(surface->pitch());
    // The size is checked before width and height are set, so a plane with a width has its alpha
    // filled in completely.
    if (surface->pixels().size() < pitch * desc.height) return plane;
    plane.width = desc.width, plane.height = desc.height;
    plane.alpha.resize(std::size_t{desc.width} * desc.height);
    // Alpha is the last of a texel's four bytes in memory, and rows are pitch bytes apart, which
    // may be more than 4 x width. With a pitch of 256, texel (5, 2) is read at 512 + 20 + 3 = 535.
    for (std::uint32_t y = 0; y < desc.height; ++y)
        for (std::uint32_t x = 0; x < desc.width; ++x)
            plane.alpha[std::size_t{y} * desc.width + x] = surface->pixels()[pitch * y + 4 * x + 3];
    return plane;
}

// The effect picture's name of a texture, found among the sample content's
// effect pictures; its size when none is.
std::string TextureName(const gpu::BaseTexture* texture, const AlphaPlane& plane) {
    const std::filesystem::path pictures =
        solvenk::testing::source_path("content/recipes/bmp/effect");
    // With the error code passed in, a folder that cannot be opened gives an empty listing instead
    // of an exception, and the texture is then named by its size.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(pictures, error)) {
        const std::string name = entry.path().stem().string();
        const char* path = CPathTable::Get(path_category::kEffectPicture, name.c_str());
        const D3DTexture* found = FindTextureByName(path, 0, gpu::kFmtUnknown);
        // The match is by the identity of the GPU texture, not by its content or size.
        if (found != nullptr && found->texture.Get() == texture) return name;
    }
    // Textures of equal size that match no picture share one row of the table, such as
    // other_64x64; those whose alpha could not be read all fall under other_0x0.
    return "other_" + std::to_string(plane.width) + "x" + std::to_string(plane.height);
}

// The OpenGL back end under the stretch counting one, rasterising the
// screen-space textured draws of counted frames once more into `table`.
class WasteCountingBackend final : public gpu::Backend {
public:
    // The inner back end is shared, but the table is only referred to and must outlive this
    // object.
    WasteCountingBackend(std::shared_ptr<gpu::Backend> inner, WasteTable& table)
        : inner_(std::move(inner)), table_(table) {}

    const gpu::AdapterInfo& adapter() const override { return inner_->adapter(); }
    gpu::Hresult Open(gpu::Device& d, const gpu::PresentParameters& p) override {
        return inner_->Open(d, p);
    }
    gpu::Hresult Reset(gpu::Device& d, const gpu::PresentParameters& p) override {
        return inner_->Reset(d, p);
    }
    gpu::Hresult Present(gpu::Device& d) override { return inner_->Present(d); }
    gpu::Hresult CreateTexture(gpu::BaseTexture& t) override { return inner_->CreateTexture(t); }
    gpu::Hresult CreateSurface(gpu::Surface& s) override { return inner_->CreateSurface(s); }
    void Upload(gpu::Surface& s) override { inner_->Upload(s); }
    void Download(gpu::Surface& s) override { inner_->Download(s); }
    std::uint32_t AvailableTextureMem() const override { return inner_->AvailableTextureMem(); }
    gpu::Hresult Clear(gpu::Device& d, std::uint32_t count, const gpu::Rect* rects,
                       std::uint32_t flags, gpu::Color color, float z,
                       std::uint32_t stencil) override {
        return inner_->Clear(d, count, rects, flags, color, z, stencil);
    }
    // The caller gets the inner back end's result unchanged. Count reads the stretch label through
    // g_stretches, so draws made while that is null are passed on and left out of the table.
    gpu::Hresult Draw(gpu::Device& d, const gpu::DrawCall& call) override {
        const gpu::Hresult hr = inner_->Draw(d, call);
        // After the draw: the stretch counter has marked a new target by now.
        if (g_stretches != nullptr) Count(d.state(), call);
        return hr;
    }
    void ReleaseResident(std::uint64_t id) override { inner_->ReleaseResident(id); }
    gpu::Hresult CompileProgram(const std::string& vertex, const std::string& fragment,
                                std::unique_ptr<gpu::NativeProgram>* program,
                                std::string* log) override {
        return inner_->CompileProgram(vertex, fragment, program, log);
    }
    bool AcceptsRenderState(std::uint32_t s) const override {
        return inner_->AcceptsRenderState(s);
    }
    bool ReadsRenderState(std::uint32_t s) const override { return inner_->ReadsRenderState(s); }
    bool ReadsSamplerState(std::uint32_t t) const override { return inner_->ReadsSamplerState(t); }
    bool ReadsBindings() const override { return inner_->ReadsBindings(); }

private:
    struct Known {
        std::string name;
        AlphaPlane plane;
    };

    // Reading the alpha and searching the picture folder are slow, so both are done once per
    // texture, at its first counted draw. The returned reference stays good while others are
    // added, as a std::map does not move its entries.
    const Known& Texture(const gpu::BaseTexture* texture) {
        auto found = known_.find(texture);
        if (found == known_.end()) {
            Known known;
            // The plane comes first because the fallback name is made from its size.
            known.plane = ReadAlpha(texture);
            known.name = TextureName(texture, known.plane);
            found = known_.emplace(texture, std::move(known)).first;
        }
        return found->second;
    }

    void Count(const gpu::DeviceState& state, const gpu::DrawCall& call) {
        const gpu::FvfLayout layout =
            call.declared_layout != nullptr ? *call.declared_layout : gpu::DecodeFvf(call.fvf);
        const gpu::BaseTexture* texture = state.textures[0];
        std::map<std::string, WasteTally>& stretch = table_[g_stretches->label()];
        // What cannot be rasterised here is tallied as a draw without pixels. The "untextured" row
        // also takes pretransformed draws that do have a texture but lack texture coordinates or
        // vertex data.
        if (!layout.valid || !layout.pretransformed || texture == nullptr ||
            layout.tex_count == 0 || call.vertices == nullptr) {
            ++stretch[layout.pretransformed ? "untextured" : "world_space"].draws;
            return;
        }
        const Known& known = Texture(texture);
        WasteTally& tally = stretch[known.name];
        ++tally.draws;
        // The states hold for the whole draw, so this is settled once. When it is false, pixels
        // still count as covered but none as wasted, so a texture of unknown alpha shows 0% waste.
        const bool clear_unseen =
            known.plane.width != 0 &&
            ZeroAlphaCull(state).TransparentTexelsUnseen(state.render[gpu::kRsZEnable]);
        const gpu::Surface* target = state.render_targets[0];
        if (target == nullptr) return;
        // The bounds start as the whole target and shrink to the scissor rectangle if that test is
        // on; right and bottom are exclusive.
        int left = 0, top = 0, right = int(target->desc().width),
            bottom = int(target->desc().height);
        if (state.render[gpu::kRsScissorTestEnable] != 0) {
            left = std::max(left, int(state.scissor.left)),
            top = std::max(top, int(state.scissor.top));
            right = std::min(right, int(state.scissor.right)),
            bottom = std::min(bottom, int(state.scissor.bottom));
        }
        // Maps a corner's running number to its vertex. The base vertex is added only for indexed
        // draws; a negative one works because unsigned addition wraps: 10 + (-4) gives 6. The
        // bytes are copied out with memcpy, so the index data need not be aligned.
        const auto index = [&](std::uint32_t i) -> std::uint32_t {
            if (call.indices == nullptr) return i;
            if (call.index_format == gpu::kFmtIndex32) {
                std::uint32_t value;
                std::memcpy(&value, call.indices + 4 * std::size_t{i}, 4);
                return value + std::uint32_t(call.base_vertex);
            }
            std::uint16_t value;
            std::memcpy(&value, call.indices + 2 * std::size_t{i}, 2);
            return value + std::uint32_t(call.base_vertex);
        };
        const auto uv_at = std::uint32_t(layout.tex_offset[0]);
        struct Corner {
            float x, y, rhw, u, v;
        };
        // A pretransformed vertex starts with x, y, z and rhw as floats, so rhw is at byte 12, and
        // z at byte 8 is skipped as nothing here needs depth.
        const auto corner = [&](std::uint32_t i) {
            const std::uint8_t* at = call.vertices + std::size_t{index(i)} * call.vertex_stride;
            Corner c;
            std::memcpy(&c.x, at, 4), std::memcpy(&c.y, at + 4, 4), std::memcpy(&c.rhw, at + 12, 4);
            std::memcpy(&c.u, at + uv_at, 4), std::memcpy(&c.v, at + uv_at + 4, 4);
            return c;
        };
        for (std::uint32_t p = 0; p < call.primitive_count; ++p) {
            // For p = 2 a list takes corners 6, 7, 8, a strip 2, 3, 4 and a fan 0, 3, 4. A strip's
            // alternating winding needs no swap, since the weights below are divided by the signed
            // area. Other types, such as lines, end with only their draw counted.
            std::uint32_t a = 3 * p, b = 3 * p + 1, c = 3 * p + 2;
            if (call.type == gpu::PrimitiveType::kTriangleStrip)
                a = p, b = p + 1, c = p + 2;
            else if (call.type == gpu::PrimitiveType::kTriangleFan)
                a = 0, b = p + 1, c = p + 2;
            else if (call.type != gpu::PrimitiveType::kTriangleList)
                return;
            const Corner k[3] = {corner(a), corner(b), corner(c)};
            // Twice the signed area, negative for one of the two windings. A value of 0 is a
            // triangle without a surface, which is skipped before the weights divide by it.
            const float area =
                (k[1].x - k[0].x) * (k[2].y - k[0].y) - (k[1].y - k[0].y) * (k[2].x - k[0].x);
            if (area == 0) continue;
            // The box around the triangle, cut to the bounds: x from 10.2 to 12.6 visits columns
            // 10, 11 and 12. A triangle wholly outside leaves an empty range, so the loops do not
            // run.
            const int x0 = std::max(left, int(std::floor(std::min({k[0].x, k[1].x, k[2].x}))));
            const int x1 = std::min(right, int(std::ceil(std::max({k[0].x, k[1].x, k[2].x}))));
            const int y0 = std::max(top, int(std::floor(std::min({k[0].y, k[1].y, k[2].y}))));
            const int y1 = std::min(bottom, int(std::ceil(std::max({k[0].y, k[1].y, k[2].y}))));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                    float w[3];
                    // Each weight belongs to the corner opposite the edge being tested, and the
                    // three add up to 1. For corners (0,0), (4,0), (0,4) the area value is 16, and
                    // the pixel centre (1.5, 1.5) gets 4/16, 6/16 and 6/16. Outside the triangle
                    // at least one weight is negative, whichever way it winds.
                    for (int i = 0; i < 3; ++i) {
                        const Corner& from = k[(i + 1) % 3];
                        const Corner& to = k[(i + 2) % 3];
                        w[i] = ((to.x - from.x) * (py - from.y) - (to.y - from.y) * (px - from.x)) /
                               area;
                    }
                    if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
                    ++tally.covered;
                    if (!clear_unseen) continue;
                    // Texture coordinates are linear on screen only after multiplying by rhw, so
                    // the sums are divided by the interpolated rhw at the end. Halfway between u =
                    // 0 with rhw 1 and u = 1 with rhw 0.5, q is 0.75 and u is 0.25 / 0.75 = 0.33,
                    // not 0.5.
                    float q = 0, u = 0, v = 0;
                    for (int i = 0; i < 3; ++i) {
                        q += w[i] * k[i].rhw, u += w[i] * k[i].rhw * k[i].u,
                            v += w[i] * k[i].rhw * k[i].v;
                    }
                    if (q != 0 && known.plane.SampleClear(u / q, v / q)) ++tally.wasted;
                }
        }
    }

    std::shared_ptr<gpu::Backend> inner_;
    WasteTable& table_;
    std::map<const gpu::BaseTexture*, Known> known_;
};

void BM_EffectTestWaste_OpenGl(benchmark::State& state) {
    WasteTable table;
    // Set before the program starts, so that the device it opens gets this back end. The waste
    // counter is the outer layer: its Draw runs CountingBackend's first and then reads the label.
    gpu::SetBackendFactory([&table](std::string* reason) -> std::shared_ptr<gpu::Backend> {
        std::shared_ptr<gpu::Backend> gl = gpu::CreateOpenGlBackend(reason);
        if (!gl) return nullptr;
        return std::make_shared<WasteCountingBackend>(
            std::make_shared<CountingBackend>(std::move(gl)), table);
    });
    FrameStretches stretches;
    double now = 20.0;
    const std::string error = RunInEffectTest(now, [&] {
        // Only a start count of zero is a failure. The benchmark loop then still runs to its end
        // but draws no frames.
        std::string failed = StartTwoHundred() == 0 ? "no effect started" : "";
        for (auto _ : state) {
            for (int i = 0; i < kCountedFrames && failed.empty(); ++i) {
                RunStretchedFrame(stretches, now);
            }
        }
        UnwrapFieldPhaseCallback();
        return failed;
    });
    // The factory refers to the local table, so it is taken out before either way of returning.
    gpu::SetBackendFactory({});
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double frames = double(state.iterations()) * kCountedFrames;
    std::fprintf(stderr, "%-36s %-20s %8s %12s %12s %6s\n", "stretch", "texture", "draws",
                 "covered_px", "wasted_px", "waste");
    for (const auto& [stretch, textures] : table) {
        WasteTally total;
        for (const auto& [name, tally] : textures) {
            total.draws += tally.draws, total.covered += tally.covered,
                total.wasted += tally.wasted;
            // A row without covered pixels, such as world_space, prints 0% instead of dividing by
            // zero.
            std::fprintf(
                stderr, "%-36s %-20s %8.1f %12.0f %12.0f %5.0f%%\n", stretch.c_str(), name.c_str(),
                double(tally.draws) / frames, double(tally.covered) / frames,
                double(tally.wasted) / frames,
                tally.covered == 0 ? 0.0 : 100.0 * double(tally.wasted) / double(tally.covered));
        }
        state.counters[stretch + "_draws"] = double(total.draws) / frames;
        state.counters[stretch + "_covered_px"] = double(total.covered) / frames;
        state.counters[stretch + "_wasted_px"] = double(total.wasted) / frames;
    }
}
// The effects are started once, ahead of the loop, so a second iteration would count frames beyond
// the first period after the start.
BENCHMARK(BM_EffectTestWaste_OpenGl)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
