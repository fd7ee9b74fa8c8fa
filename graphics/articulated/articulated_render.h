// Drawing of articulated figures. A render preprocess lives around the draw
// of one figure (or a group): it captures the device states drawing changes
// and restores them at its end, sets the vertex format and filters, supplies
// the camera of world-position mode and caches the blend, addressing and
// filter states it last set. The 3D variants give each figure its own
// stencil reference, so that a figure's parts composite among themselves
// before the figure is depth-tested against the scene as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/articulated/articulated.h"
#include "platform/gpu/resource.h"

namespace articulated {

// The camera the device holds now: its viewport, view and projection.
camera_t CurrentDeviceCamera();
// Counts changes of the application object's camera matrix (never 0).
std::uint32_t articulated_camera_version();

class CRenderPreprocess {
public:
    // Captures the states drawing changes and sets the draw state. An alpha
    // reference above 0 draws parts in two passes (see DrawPart).
    CRenderPreprocess(const camera_t& camera, std::uint32_t alpha_reference);
    // Restores every state that could be read at construction.
    virtual ~CRenderPreprocess();
    CRenderPreprocess(const CRenderPreprocess&) = delete;
    CRenderPreprocess& operator=(const CRenderPreprocess&) = delete;

    // Called once per figure before its stencil pass.
    virtual void Begin() {}
    // The silhouette quad's rectangle; null without one.
    virtual const gpu::Rect* FigureRect() const { return nullptr; }

    const camera_t& camera() const { return camera_; }
    bool stencil_composition = true;
    std::uint32_t alpha_reference = 0;

    // What drawing last set; kNone and kUnknown until it sets something.
    static constexpr std::int32_t kNoBlend = 5;
    std::int32_t blend_cache = kNoBlend;
    std::int32_t stage1_multiply = -1;
    std::uint32_t address_cache = 0x7fffffff;
    std::uint32_t mag_cache = 0, min_cache = 0;
    std::int32_t hook_blend = kNoBlend;

    // The captured defaults.
    std::uint32_t result_arg = 1;
    std::uint32_t default_mag = 1, default_min = 1, default_mip = 0;
    bool point_filtered = false;

    // The captured value of a render state, or `given` when none was read.
    std::uint32_t Saved(std::uint32_t state, std::uint32_t given) const;
    // Sets a render state to its captured value, or to `given`.
    void SetToSaved(std::uint32_t state, std::uint32_t given) const;

private:
    struct saved_t {
        std::uint32_t kind;  // 0 render, 1 sampler 0, 2 texture stage
        std::uint32_t stage;
        std::uint32_t state;
        std::uint32_t value;
    };
    camera_t camera_;
    std::vector<saved_t> saved_;
    gpu::BaseTexture* saved_texture_ = nullptr;
    bool texture_saved_ = false;
    gpu::IndexBuffer* saved_indices_ = nullptr;
    bool indices_saved_ = false;
    std::uint32_t saved_fvf_ = 0;
    bool fvf_saved_ = false;
};

namespace detail {

class CRenderPreprocess3D : public CRenderPreprocess {
public:
    // `rect` is the figure's rectangle on screen (left, top, right, bottom),
    // widened by 2 pixels and kept on the screen.
    CRenderPreprocess3D(const camera_t& camera, const std::array<float, 4>& rect,
                        std::uint32_t alpha_reference);
    // A fresh stencil reference per figure; the stencil inside the rectangle
    // is cleared on the first begin and whenever the reference wraps.
    void Begin() override;
    const gpu::Rect* FigureRect() const override { return rect_valid_ ? &rect_ : nullptr; }
    std::uint32_t stencil_counter() const { return counter_; }

private:
    gpu::Rect rect_;
    bool rect_valid_ = false;
    bool begun_ = false;
    std::uint32_t counter_ = 0;
};

}  // namespace detail

// A 3D preprocess whose camera the owner gives.
class CExternalTransformRenderPreprocess3D : public detail::CRenderPreprocess3D {
public:
    using detail::CRenderPreprocess3D::CRenderPreprocess3D;
};

// Tests: forget the camera copy and its version.
void reset_articulated_camera_for_testing();

}  // namespace articulated
