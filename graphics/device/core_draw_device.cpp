/*
 * Implements the scene core's drawing hooks and the debug overlay's renderer in one object that
 * passes the calls on to the graphics layer. Registering hands the object's address to both users,
 * and unregistering sets both back to null. The object is static, so the address holds between the
 * two calls. Methods that use the device themselves ask for it on each call and skip the device
 * work when there is none.
 */
#include "graphics/device/core_draw_device.h"

#include <cstring>
#include <vector>

#include "core/debug_overlay.h"
#include "core/draw_device.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"

namespace vessik::graphic {

namespace {

class device_hooks_t final : public core::draw_device_i, public debugdraw::renderer_i {
public:
    bool get_sampler_state(int stage, int type, std::uint32_t& value) override {
        gpu::Device* d = device();
        // False covers both a missing device and a failed query.
        return d != nullptr &&
               gpu::Succeeded(d->GetSamplerState(static_cast<std::uint32_t>(stage),
                                                 static_cast<std::uint32_t>(type), &value));
    }
    void set_sampler_state(int stage, int type, std::uint32_t value) override {
        if (gpu::Device* d = device())
            d->SetSamplerState(static_cast<std::uint32_t>(stage), static_cast<std::uint32_t>(type),
                               value);
    }
    void clear(std::span<const core::rect_t> rects, std::uint32_t flags, std::uint32_t colour,
               float z, std::uint32_t stencil) override {
        gpu::Device* d = device();
        if (d == nullptr) return;
        std::vector<gpu::Rect> device_rects;
        for (const auto& r : rects) device_rects.push_back({r.left, r.top, r.right, r.bottom});
        // With no rectangles, Direct3D expects a count of 0 together with a null pointer and
        // clears the whole viewport. An empty vector's data() need not be null, so null is passed
        // outright.
        d->Clear(static_cast<std::uint32_t>(device_rects.size()),
                 device_rects.empty() ? nullptr : device_rects.data(), flags, colour, z, stencil);
    }
    void set_world_transform(const graphic::matrix_t& matrix) override {
        gpu::Matrix world;
        // Copies as many bytes as the device matrix has, so both matrices must share size and
        // element order.
        std::memcpy(world.m, matrix.m.data(), sizeof(world.m));
        if (gpu::Device* d = device()) d->SetTransform(gpu::kTsWorld, &world);
        // The application's copy is kept in step, even when there is no device to set.
        if (d3d_app != nullptr) d3d_app->world = world;
    }
    bool capture_blend(core::blend_state_t& state) override {
        blend_holder_t holder;
        if (!graphic::capture_blend(holder)) return false;
        // The caller's state is written only after a successful capture.
        state = {holder->source, holder->destination, holder->operation};
        return true;
    }
    void restore_blend(const core::blend_state_t& state) override {
        apply_blend(raw_blend_t{state.source, state.destination, state.operation, -1});
    }
    void apply_blend_preset(int preset) override { graphic::apply_blend_preset(preset); }
    // The state object lives until the last copy of the pointer is gone; shared_ptr remembers the
    // real type, so its destructor runs although the pointer is void.
    std::shared_ptr<void> open_2d_state() override { return std::make_shared<scoped_2d_state>(); }

    void draw_background(const debugdraw::quad_vertex_t (&quad)[4]) override {
        gpu::Device* d = device();
        if (d == nullptr) return;
        fvf_guard fvf(gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
        texture_stage_guard texture(nullptr);
        // A fan of two triangles needs the four corners in order around the edge. The vertex must
        // be laid out as the FVF says: position with rhw, then the colour.
        d->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleFan, 2, quad, sizeof(quad[0]));
    }
    // The font layer is not built yet: no font can be made, so the overlay
    // shows its background without text.
    bool make_font() override { return false; }
    void draw_text(float, float, const char*) override {}
    void release_font() override {}
};

device_hooks_t hooks;

}  // namespace

void register_core_draw_device() {
    core::set_draw_device(&hooks);
    debugdraw::set_renderer(&hooks);
}

void unregister_core_draw_device() {
    core::set_draw_device(nullptr);
    debugdraw::set_renderer(nullptr);
}

}  // namespace vessik::graphic
