/*
 * Works out which part of the screen the reflection and under-view pictures may be read in, by
 * projecting the boxes of the subsets that may sample them. FindFieldViewReads walks the models,
 * and VisitSubset merges each box into one area per picture, in shares of the screen from 0 to 1.
 * Doubt widens the result: a subset that cannot be placed adds the whole screen. BoxDrawsNothing
 * projects boxes the same way to prove that one is cut away, and answers false in doubt.
 */
#include "graphics/field/field_view_reads.h"

#include <algorithm>
#include <cmath>

#include "graphics/device/d3d_mesh.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_material.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_shading.h"
#include "platform/gpu/device.h"

namespace {

// Passed through the visitor's void pointer. reads points at a local of FindFieldViewReads, so it
// is valid during that walk only.
struct Walk {
    gpu::Matrix view_projection;
    float aspect = 1;
    FieldViewReads* reads = nullptr;
};

// The screen area of the subset's box, widened by the ripple `wave`; false
// when the box cannot be placed on the screen.
bool BoxArea(const SFieldMaterialExtend& x, const gpu::Matrix& world_view_projection, float wave,
             float aspect, FieldViewArea* area) {
    FieldViewArea box;
    // The bits of the index pick the side per axis: corner 5 is maximum x, minimum y, maximum z.
    // The corners gather in a local box, so a failure leaves the caller's area untouched.
    for (int corner = 0; corner < 8; ++corner) {
        const gpu::Vector3 p{(corner & 1) != 0 ? x.box_maximum.x : x.box_minimum.x,
                             (corner & 2) != 0 ? x.box_maximum.y : x.box_minimum.y,
                             (corner & 4) != 0 ? x.box_maximum.z : x.box_minimum.z};
        if (!AddProjectedPoint(p, world_view_projection, &box)) return false;
    }
    // The shading shifts its sample by the normal map's sideways tilt (at
    // most 1 each way) times the wave, the x shift divided by the aspect.
    const float dy = std::fabs(wave);
    // A wave of 0.05 at aspect 2 widens by 0.025 sideways and 0.05 up and down. The lower limit
    // avoids dividing by an aspect of 0, which ShadingAspect gives when value 2 is 0.
    const float dx = dy / std::max(aspect, 1e-3f);
    area->Add(box.left - dx, box.top - dy);
    area->Add(box.right + dx, box.bottom + dy);
    return true;
}

int VisitSubset(CModel*, ObjectFrame* frame, D3DMesh* c, SMeshMaterial* r, void* user) {
    if (r == nullptr) return 1;
    const bool reflect = SubsetMayReadReflection(*r), under = SubsetMayReadUnderView(*r);
    if (!reflect && !under) return 1;
    auto& walk = *static_cast<Walk*>(user);
    const SFieldMaterialExtend* x = FieldExtendOf(r);
    // Skinned and camera-facing subsets are not where their box says.
    const bool placed = x != nullptr && x->box_known && frame != nullptr && c != nullptr &&
                        !c->skin_info &&
                        (r->flags & (kExtendTrace1 | kExtendTrace2 | kExtendTrace3)) == 0;
    const gpu::Matrix world_view_projection =
        placed ? gpu::MatrixMultiply(frame->combined, walk.view_projection) : gpu::Matrix{};
    const auto add = [&](FieldViewArea& area, float wave) {
        if (!placed || !BoxArea(*x, world_view_projection, wave, walk.aspect, &area))
            area.AddWhole();
    };
    if (reflect) add(walk.reads->reflect, x != nullptr ? x->common.water_value1 : 0.0f);
    if (under) add(walk.reads->under, x != nullptr ? x->common.water_value2 : 0.0f);
    return 1;
}

}  // namespace

bool AddProjectedPoint(const gpu::Vector3& point, const gpu::Matrix& world_view_projection,
                       FieldViewArea* area) {
    // Below this clip-space w the point lies at or behind the eye, where its
    // projection says nothing about the screen.
    constexpr float kNearestW = 1e-4f;
    const gpu::Vector4 c = gpu::Vec3Transform(point, world_view_projection);
    // Written as a negated comparison so that a NaN is refused too. Clip x and y run from -1 to 1
    // with y up, shares from 0 to 1 with y down: x = 1, y = 1, w = 2 gives 0.75 and 0.25.
    if (!(c.w > kNearestW)) return false;
    area->Add(c.x / c.w * 0.5f + 0.5f, 0.5f - c.y / c.w * 0.5f);
    return true;
}

void FieldViewArea::Add(float x, float y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
}

void FieldViewArea::AddWhole() {
    Add(0, 0);
    Add(1, 1);
}

gpu::Rect FieldViewArea::PixelsOf(std::uint32_t width, std::uint32_t height) const {
    if (Empty()) return {0, 0, 0, 0};
    // The sign of widen also picks the rounding, outwards on both sides: shares 0.25 to 0.5 of 100
    // pixels give 24 to 51. Clamping comes before the conversion, so shares far off the screen
    // cannot overflow the integer.
    const auto edge = [](float share, std::uint32_t size, float widen) {
        const float at = share * static_cast<float>(size) + widen;
        return static_cast<std::int32_t>(
            std::clamp(widen < 0 ? std::floor(at) : std::ceil(at), 0.0f, static_cast<float>(size)));
    };
    return {edge(left, width, -1), edge(top, height, -1), edge(right, width, 1),
            edge(bottom, height, 1)};
}

// True means proven invisible, by clip plane 0 or by the scissor rectangle. A reversed or NaN box,
// a failed device query or a corner at or behind the eye gives false.
bool BoxDrawsNothing(const gpu::Vector3& lo, const gpu::Vector3& hi, const gpu::Matrix& world,
                     const gpu::Device& device) {
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return false;
    gpu::Vector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = gpu::Vec3TransformCoord(
            {(i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z},
            world);
    std::uint32_t enabled = 0;
    float plane[4] = {};
    if (gpu::Succeeded(device.GetRenderState(gpu::kRsClipPlaneEnable, &enabled)) &&
        (enabled & 1) != 0 && gpu::Succeeded(device.GetClipPlane(0, plane))) {
        // Behind by more than a thousandth of the terms' size, which the
        // renderer's rounding in its own space never closes.
        const bool behind = std::all_of(std::begin(corners), std::end(corners), [&](const auto& p) {
            // For the plane y = 100 facing up and a corner at y = 99, sum is -1 and size 200, so
            // the margin is 0.2 and the corner is behind; at y = 99.9 it is not. If all eight
            // corners are behind, so is the whole box.
            const float terms[4] = {plane[0] * p.x, plane[1] * p.y, plane[2] * p.z, plane[3]};
            float sum = 0, size = 1;
            for (const float t : terms) sum += t, size += std::fabs(t);
            return sum < -1e-3f * size;
        });
        if (behind) return true;
    }
    gpu::Rect scissor;
    gpu::Viewport viewport;
    gpu::Matrix view, projection;
    if (gpu::Failed(device.GetRenderState(gpu::kRsScissorTestEnable, &enabled)) || enabled == 0 ||
        gpu::Failed(device.GetScissorRect(&scissor)) ||
        gpu::Failed(device.GetViewport(&viewport)) ||
        gpu::Failed(device.GetTransform(gpu::kTsView, &view)) ||
        gpu::Failed(device.GetTransform(gpu::kTsProjection, &projection)))
        return false;
    FieldViewArea area;
    const gpu::Matrix view_projection = gpu::MatrixMultiply(view, projection);
    for (const gpu::Vector3& p : corners)
        if (!AddProjectedPoint(p, view_projection, &area)) return false;
    // In pixels, a pixel wider each way than the corners reach: a pixel is
    // drawn where a triangle covers its centre.
    const auto x = [&](float share) {
        return static_cast<float>(viewport.x) + share * static_cast<float>(viewport.width);
    };
    const auto y = [&](float share) {
        return static_cast<float>(viewport.y) + share * static_cast<float>(viewport.height);
    };
    // With a viewport 800 wide at x = 0, a right share of 0.25 is pixel 200; the box is out when
    // the scissor starts beyond 201.
    return x(area.right) + 1 < static_cast<float>(scissor.left) ||
           x(area.left) - 1 > static_cast<float>(scissor.right) ||
           y(area.bottom) + 1 < static_cast<float>(scissor.top) ||
           y(area.top) - 1 > static_cast<float>(scissor.bottom);
}

// Both values are converted before dividing, so 1200 over 800 is 1.5 and not the integer 1.
float ShadingAspect(const FieldShadingRecord* record) {
    return record != nullptr && record->aspect_value1 != 0
               ? static_cast<float>(record->aspect_value2) /
                     static_cast<float>(record->aspect_value1)
               : 1.0f;
}

bool SubsetMayReadReflection(const SMeshMaterial& r) {
    return (r.flags & (kExtendWater | kExtendReflect | kExtendCubeMap)) != 0;
}

// The cast gives null for a missing extension or one of another type, and the subset then counts
// as not reading.
bool SubsetMayReadUnderView(const SMeshMaterial& r) {
    if ((r.flags & kExtendWater) == 0 || (r.flags & kExtendNormalMap) == 0) return false;
    const auto* x = dynamic_cast<const SFieldMaterialExtend*>(r.extension.get());
    return x != nullptr && x->common.water_value2 != 0;
}

FieldViewReads FindFieldViewReads(const gpu::Matrix& view_projection, float aspect) {
    FieldViewReads reads;
    Walk walk{view_projection, aspect, &reads};
    for (CModel* model : model_list())
        if (model != nullptr) model->VisitMaterials(VisitSubset, &walk);
    return reads;
}
