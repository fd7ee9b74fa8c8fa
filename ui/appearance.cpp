/*
 * Draws images, window frames and buttons from vertices laid out and transformed on the CPU.
 * Setters store values and mark the appearance dirty; Render rebuilds its vertices when needed and
 * then calls Draw. Draw places a copy of them through the parameter's transform and gives it the
 * alpha, so one appearance can be drawn at several positions without a rebuild. A frame lays out
 * four batches, one for each picture, while a button only chooses between three placed images.
 */
#include "ui/appearance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/frame_hooks.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_records.h"
#include "ui/critical_section.h"
#include "ui/frame_resources.h"

namespace menu2 {
namespace {

// Null without an application object, so code that draws through it tests the result first.
gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

gpu::BaseTexture* DeviceTexture(const std::shared_ptr<D3DTexture>& image) {
    return image ? image->texture.Get() : nullptr;
}

}  // namespace

// The matrix is made once and kept, so x, y and scale must have their final values before the
// first call. At position (100, 50) and scale 2 the point (10, 4) lands on (120, 58).
const vessik::graphic::matrix_t& DrawParameter::Transform() {
    if (x == 0 && y == 0 && scale == 1) return *vessik::graphic::identity_matrix();
    if (!transform_)
        transform_ = vessik::graphic::matrix_t::scaling(scale, scale, 1) *
                     vessik::graphic::matrix_t::translation(x, y, 0);
    return *transform_;
}

CAppearance::CAppearance() : serial_(AcquireObjectSerial()) {}

CAppearance::~CAppearance() {
    ReleaseObjectSerial();
}

void Render(CAppearance& appearance, DrawParameter& parameter) {
    if (appearance.dirty_) {
        // Cleared before Rebuild, so a Rebuild that marks the appearance dirty again gets another
        // one at the next Render. Calling Draw directly skips this step and uses the vertices as
        // they are.
        appearance.dirty_ = false;
        appearance.Rebuild();
    }
    appearance.Draw(parameter);
}

std::uint32_t AlphaColour(float alpha) {
    // The negated test also turns a NaN alpha into fully transparent.
    if (!(alpha > 0)) return 0x00FFFFFFu;
    if (alpha >= 1) return 0xFFFFFFFFu;
    // An alpha of 0.5 gives 128 and so the colour 0x80FFFFFF.
    const int a = std::clamp(static_cast<int>(alpha * 255 + 0.5f), 0, 255);
    return (static_cast<std::uint32_t>(a) << 24) | 0x00FFFFFFu;
}

float PixelCentre(float v) {
    // Direct3D 9 has pixel centres at whole coordinates for pre-transformed vertices. An edge at
    // 10 becomes 9.5, the border of pixel 10, so texels fall exactly on pixels.
    return std::round(v) - 0.5f;
}

std::vector<vertex_t> PlaceVertices(const std::vector<vertex_t>& vertices,
                                    const vessik::graphic::matrix_t& m, std::uint32_t colour) {
    // A copy, so the caller's vertices stay untransformed for the next draw. With rhw at 1 the
    // texture is interpolated without perspective.
    std::vector<vertex_t> out(vertices);
    for (vertex_t& v : out) {
        const vessik::widget::point_t p = vessik::widget::transform_point(m, v.x, v.y);
        v.x = p.x;
        v.y = p.y;
        v.rhw = 1.0f;
        v.colour = colour;
    }
    return out;
}

namespace {

// Binds the texture itself but relies on the caller for the vertex format and the sampler states.
// A missing picture or an empty batch draws nothing and returns false.
bool DrawBatch(const std::vector<vertex_t>& vertices, const std::vector<std::uint16_t>& indices,
               gpu::BaseTexture* texture) {
    gpu::Device* device = Device();
    if (device == nullptr || texture == nullptr || vertices.empty()) return false;
    device->SetTexture(0, texture);
    return gpu::Succeeded(device->DrawIndexedPrimitiveUP(
        gpu::PrimitiveType::kTriangleList, 0, static_cast<std::uint32_t>(vertices.size()),
        static_cast<std::uint32_t>(indices.size() / 3), indices.data(), gpu::kFmtIndex16,
        vertices.data(), sizeof(vertex_t)));
}

}  // namespace

bool CImageAppearance::SetImage(std::shared_ptr<D3DTexture> image, const rect_f* source) {
    MarkDirty();
    image_ = std::move(image);
    // A texture without width or height counts as no image, which also keeps the divisions below
    // from dividing by zero.
    if (!image_ || image_->texture_width == 0 || image_->texture_height == 0) {
        image_.reset();
        source_ = {};
        scale_u_ = scale_v_ = 1;
        return false;
    }
    const picture_size_t size = LogicalSize(image_.get());
    // Factor from logical picture units to texture coordinates, taking in the unused part of a
    // texture larger than its content. Content 100 wide in a texture 128 wide, shown as 200
    // logical units, gives 100 / 128 / 200 = 0.0039, so the right edge at 200 maps to 0.78.
    // FLT_MIN keeps the factor above zero for an empty logical size.
    const auto coordinate_scale = [](float stored, float texture, float logical) {
        return logical > 0 ? std::max((stored / texture) / logical, FLT_MIN) : FLT_MIN;
    };
    scale_u_ = coordinate_scale(static_cast<float>(image_->content_width),
                                static_cast<float>(image_->texture_width), size.width);
    scale_v_ = coordinate_scale(static_cast<float>(image_->content_height),
                                static_cast<float>(image_->texture_height), size.height);
    source_ = source != nullptr ? *source : rect_f{0, 0, size.width, size.height};
    return true;
}

void CImageAppearance::SetPosition(float x, float y) {
    // An unchanged position keeps the vertices, so it can be set on every frame without a rebuild.
    if (x_ == x && y_ == y) return;
    x_ = x;
    y_ = y;
    MarkDirty();
}

void CImageAppearance::Rebuild() {
    const float left = PixelCentre(x_);
    const float top = PixelCentre(y_);
    // Only the corner is rounded and the size is added afterwards, so a picture keeps its exact
    // size wherever it stands: x 10.3 with a source 32 wide runs from 9.5 to 41.5.
    const float right = left + (source_.right - source_.left);
    const float bottom = top + (source_.bottom - source_.top);
    const float u0 = source_.left * scale_u_, u1 = source_.right * scale_u_;
    const float v0 = source_.top * scale_v_, v1 = source_.bottom * scale_v_;
    // The corners go round the rectangle from the top left, as a triangle fan needs. The white is
    // provisional, since PlaceVertices overwrites the colour.
    vertices_ = {{{left, top, 0, 1, 0xFFFFFFFFu, u0, v0},
                  {right, top, 0, 1, 0xFFFFFFFFu, u1, v0},
                  {right, bottom, 0, 1, 0xFFFFFFFFu, u1, v1},
                  {left, bottom, 0, 1, 0xFFFFFFFFu, u0, v1}}};
}

void CImageAppearance::Draw(DrawParameter& parameter) {
    if (!image_ || !(parameter.alpha > 0)) return;
    const std::vector<vertex_t> placed = PlaceVertices(
        {vertices_.begin(), vertices_.end()}, parameter.Transform(), AlphaColour(parameter.alpha));
    vessik::widget::draw_fan(std::span<const vertex_t>(placed), DeviceTexture(image_));
}

void CFrameAppearance::SetScale(float scale) {
    if (scale_ != scale) MarkDirty();
    scale_ = scale;
}
void CFrameAppearance::SetAlpha(float alpha) {
    if (alpha_ != alpha) MarkDirty();
    alpha_ = alpha;
}
rect_f CFrameAppearance::GetRect() const {
    return {0, 0, width_, height_};
}
void CFrameAppearance::SetSize(float width, float height) {
    if (width_ != width || height_ != height) MarkDirty();
    width_ = width;
    height_ = height;
}

CStandardFrameAppearance::CStandardFrameAppearance() {
    // Written directly without MarkDirty, as a new appearance starts out dirty.
    scale_ = static_cast<float>(app::screen_scale());
    for (int i = 0; i < 4; ++i) images_[static_cast<std::size_t>(i)] = GetFrameImage(i);
}

void CStandardFrameAppearance::SetMarginOverride(std::int32_t x, std::int32_t y) {
    // Starts from the current metrics so that the four insets survive a change of the margins.
    border_metrics_t metrics = border_metrics_;
    metrics[0] = x;
    metrics[1] = y;
    SetBorderMetrics(metrics);
}

void CStandardFrameAppearance::SetInsetOverride(std::int32_t left, std::int32_t top,
                                                std::int32_t right, std::int32_t bottom) {
    SetBorderMetrics({border_metrics_[0], border_metrics_[1], left, top, right, bottom});
}

void CStandardFrameAppearance::SetBorderMetrics(const border_metrics_t& metrics) {
    if (metrics == border_metrics_) return;
    border_metrics_ = metrics;
    MarkDirty();
}

// Takes the first source that has a value: the override, a nonzero metric, half the width of the
// corner picture, half that of the side edge picture, then 0. An override of 0 counts as set,
// while a metric of 0 falls through to the pictures.
float CStandardFrameAppearance::MarginX() const {
    if (border_metrics_[0] != kNotSet) return static_cast<float>(border_metrics_[0]);
    if (const std::int32_t metric = MetricAt(FrameMetrics(), 0)) return static_cast<float>(metric);
    for (const std::size_t image : {3u, 1u})
        if (const float w = LogicalSize(images_[image].get()).width; w > 0) return w / 2;
    return 0;
}

// The same order as MarginX with heights; the fallback after the corner picture is the top and
// bottom edge picture.
float CStandardFrameAppearance::MarginY() const {
    if (border_metrics_[1] != kNotSet) return static_cast<float>(border_metrics_[1]);
    if (const std::int32_t metric = MetricAt(FrameMetrics(), 4)) return static_cast<float>(metric);
    for (const std::size_t image : {3u, 2u})
        if (const float h = LogicalSize(images_[image].get()).height; h > 0) return h / 2;
    return 0;
}

// Sides 0 to 3 are left, top, right and bottom. Unlike the margins, an inset has no fallback to
// the pictures, so a metric of 0 is used as it is.
std::int32_t CStandardFrameAppearance::Inset(int side) const {
    const std::int32_t inset = border_metrics_[2 + static_cast<std::size_t>(side)];
    if (inset != kNotSet) return inset;
    return MetricAt(FrameMetrics(), 8 + 4 * static_cast<std::size_t>(side));
}

rect_f CStandardFrameAppearance::OuterInsets() const {
    const float mx = MarginX(), my = MarginY();
    // The inset pulls the background in from the outer border. Margin 16, inset 4 and scale 2 give
    // 23 on the left and top and 24 on the right and bottom; the 1 comes off after scaling.
    return {(mx - static_cast<float>(Inset(0))) * scale_ - 1,
            (my - static_cast<float>(Inset(1))) * scale_ - 1,
            (mx - static_cast<float>(Inset(2))) * scale_,
            (my - static_cast<float>(Inset(3))) * scale_};
}

namespace {

// Appends a quad of corners on pixel centres: triangles 0 1 2 and 2 3 0.
void AddQuad(CStandardFrameAppearance::batch_t& batch, const rect_f& xy, const rect_f& uv) {
    // Indices count from the first vertex added here, so the second quad of a batch uses 4 5 6 and
    // 6 7 4.
    const auto base = static_cast<std::uint16_t>(batch.vertices.size());
    const float l = PixelCentre(xy.left), t = PixelCentre(xy.top);
    const float r = PixelCentre(xy.right), b = PixelCentre(xy.bottom);
    batch.vertices.push_back({l, t, 0, 1, 0xFFFFFFFFu, uv.left, uv.top});
    batch.vertices.push_back({r, t, 0, 1, 0xFFFFFFFFu, uv.right, uv.top});
    batch.vertices.push_back({r, b, 0, 1, 0xFFFFFFFFu, uv.right, uv.bottom});
    batch.vertices.push_back({l, b, 0, 1, 0xFFFFFFFFu, uv.left, uv.bottom});
    for (const std::uint16_t i : {0, 1, 2, 2, 3, 0})
        batch.indices.push_back(static_cast<std::uint16_t>(base + i));
}

}  // namespace

void CStandardFrameAppearance::Rebuild() {
    // All batches are emptied first, so one whose picture is missing stays empty and DrawBatch
    // skips it.
    for (batch_t& batch : batches_) batch = {};
    // Rounded once for all parts, so the background, edges and corners share the same inner
    // borders.
    const float w = std::round(width_), h = std::round(height_);
    const float mx = MarginX(), my = MarginY();
    const float sx = mx * scale_, sy = my * scale_;
    const rect_f outer = OuterInsets();

    // Background: repeated over the inner area and under the edges.
    if (const picture_size_t size = LogicalSize(images_[0].get());
        size.width > 0 && size.height > 0) {
        // The texture coordinates count repeats of the picture. An inner width of 200 with outer
        // insets 11 and 12 makes 223, about 3.48 repeats of a picture 64 wide at scale 1. Large
        // insets can bring the total to 0 or below, and then no background is added.
        const float total_w = w + outer.left + outer.right;
        const float total_h = h + outer.top + outer.bottom;
        if (total_w > 0 && total_h > 0)
            AddQuad(batches_[0], {-outer.left, -outer.top, w + outer.right, h + outer.bottom},
                    {0, 0, total_w / (scale_ * size.width), total_h / (scale_ * size.height)});
    }
    // Left and right edges: the image's outer shares, repeated along.
    if (const picture_size_t size = LogicalSize(images_[1].get());
        size.width > 0 && size.height > 0) {
        // The margin's part of the picture: margin 16 of a picture 32 wide is 0.5, so the left
        // strip shows its left half and the right strip its right half. Both lie outside the inner
        // area and leave the corners free.
        const float share = mx / size.width;
        const float along = h / (scale_ * size.height);
        AddQuad(batches_[1], {-sx, 0, 0, h}, {0, 0, share, along});
        AddQuad(batches_[1], {w, 0, w + sx, h}, {1 - share, 0, 1, along});
    }
    // Top and bottom edges.
    if (const picture_size_t size = LogicalSize(images_[2].get());
        size.width > 0 && size.height > 0) {
        // As for the sides with the axes swapped: the share runs down the picture and the repeats
        // run across.
        const float share = my / size.height;
        const float along = w / (scale_ * size.width);
        AddQuad(batches_[2], {0, -sy, w, 0}, {0, 0, along, share});
        AddQuad(batches_[2], {0, h, w, h + sy}, {0, 1 - share, along, 1});
    }
    // Corners.
    if (const picture_size_t size = LogicalSize(images_[3].get());
        size.width > 0 && size.height > 0) {
        // Each corner shows the margin-sized piece from the same corner of the picture, without
        // repeating it.
        const float u = mx / size.width, v = my / size.height;
        AddQuad(batches_[3], {-sx, -sy, 0, 0}, {0, 0, u, v});
        AddQuad(batches_[3], {w, -sy, w + sx, 0}, {1 - u, 0, 1, v});
        AddQuad(batches_[3], {-sx, h, 0, h + sy}, {0, 1 - v, u, 1});
        AddQuad(batches_[3], {w, h, w + sx, h + sy}, {1 - u, 1 - v, 1, 1});
    }
}

// Worked out from the size and insets rather than the vertices, so it is right even before a
// rebuild. Taking minimum and maximum keeps left and top the smaller values under a negative
// scale.
rect_f CStandardFrameAppearance::GetOuterRect(DrawParameter& parameter) {
    const rect_f outer = OuterInsets();
    const vessik::graphic::matrix_t& m = parameter.Transform();
    const auto [l, t] = vessik::widget::transform_point(m, -outer.left, -outer.top);
    const auto [r, b] =
        vessik::widget::transform_point(m, width_ + outer.right, height_ + outer.bottom);
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

void CStandardFrameAppearance::Draw(DrawParameter& parameter) {
    gpu::Device* device = Device();
    const float alpha = parameter.alpha * alpha_;
    if (device == nullptr || !(alpha > 0)) return;
    const vessik::graphic::matrix_t& m = parameter.Transform();
    const std::uint32_t colour = AlphaColour(alpha);
    const std::vector<vertex_t> background = PlaceVertices(batches_[0].vertices, m, colour);
    // The backdrop takes its area from the placed background, so a frame without one gets no blur.
    // It has to be drawn before the pictures that lie over it.
    if (blur_ && !mask_ && images_[0] && !background.empty()) {
        float l = background[0].x, t = background[0].y, r = l, b = t;
        for (const vertex_t& v : background) {
            l = std::min(l, v.x);
            t = std::min(t, v.y);
            r = std::max(r, v.x);
            b = std::max(b, v.y);
        }
        // Rounded outwards to whole pixels so that no partly covered one is missed: 9.5 to 232.5
        // becomes 9 to 233.
        DrawBokeh(bokeh_,
                  {static_cast<int>(std::floor(l)), static_cast<int>(std::floor(t)),
                   static_cast<int>(std::ceil(r)), static_cast<int>(std::ceil(b))},
                  1.0f);
    }
    vessik::graphic::state_stack_t states;
    // With colour writes off the triangles still go through the stencil test, which is all a mask
    // needs.
    if (mask_) states.render(gpu::kRsColorWriteEnable, 0);
    // Rebuild writes texture coordinates above 1 for the repeated parts; without wrapping, the
    // picture would not tile.
    states.sampler(0, gpu::kSampAddressU, gpu::kTAddressWrap);
    states.sampler(0, gpu::kSampAddressV, gpu::kTAddressWrap);
    const vessik::widget::scoped_fvf_texture_t saved(
        gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1, nullptr);
    DrawBatch(background, batches_[0].indices, DeviceTexture(images_[0]));
    // Unscaled frames sample their pictures pixel for pixel.
    const std::uint32_t filter =
        parameter.scale * scale_ == 1.0f ? gpu::kTexFPoint : gpu::kTexFLinear;
    // Set after the background is drawn, so this choice affects only the edges and corners.
    states.sampler(0, gpu::kSampMagFilter, filter);
    states.sampler(0, gpu::kSampMinFilter, filter);
    for (std::size_t i = 1; i < 4; ++i)
        DrawBatch(PlaceVertices(batches_[i].vertices, m, colour), batches_[i].indices,
                  DeviceTexture(images_[i]));
}

CStandardButtonAppearance::CStandardButtonAppearance() {
    SetKind(0);
}

// A kind outside 0 to 3 behaves like 3.
void CStandardButtonAppearance::SetKind(int kind) {
    kind_ = kind;
    const bool upper_picture = kind == 0 || kind == 2;
    const std::shared_ptr<D3DTexture> picture = GetFrameImage(upper_picture ? 4 : 5);
    const picture_size_t size = LogicalSize(picture.get());
    // Picture 4's lower quarter cells (kind 0 the right, kind 2 the left one),
    // or a half of picture 5 over its full height (kind 1 the left, 3 the right).
    rect_f source;
    // For a picture 64 units square, kind 0 takes 32 to 64 on both axes, which the trim below
    // reduces to 33 to 63, a button of 30 x 30.
    switch (kind) {
        case 0:
            source = {size.width / 2, size.height / 2, size.width, size.height};
            break;
        case 2:
            source = {0, size.height / 2, size.width / 2, size.height};
            break;
        case 1:
            source = {0, 0, size.width / 2, size.height};
            break;
        default:
            source = {size.width / 2, 0, size.width, size.height};
            break;
    }
    // One pixel in on every side.
    source = {source.left + 1, source.top + 1, source.right - 1, source.bottom - 1};
    // The three states share picture and source and differ only in position. If the picture is
    // missing, SetImage empties the source, so GetRect has no area and HitTest fails everywhere.
    for (CImageAppearance& image : images_) image.SetImage(picture, &source);
    // The new source may differ in size, so the images have to be centred again.
    SetPosition(x_, y_);
}

void CStandardButtonAppearance::SetPosition(float x, float y) {
    x_ = x;
    y_ = y;
    const rect_f& s = images_[0].source();
    // The given point is the button's centre. For 30 x 30 at (100, 50) the normal image starts at
    // (85, 35), the lowered one at (86, 37) and the raised one at (84, 33).
    const float left = x - (s.right - s.left) / 2, top = y - (s.bottom - s.top) / 2;
    images_[0].SetPosition(left, top);
    images_[1].SetPosition(left + 1, top + 2);
    images_[2].SetPosition(left - 1, top - 2);
}

void CStandardButtonAppearance::Draw(DrawParameter& parameter) {
    // Goes through Render because each image has its own dirty flag; the button's own Rebuild does
    // nothing.
    Render(images_[static_cast<std::size_t>(std::clamp(state_, 0, 2))], parameter);
}

// Does not follow the state, so the area that reacts stays put while the picture is lowered or
// raised.
rect_f CStandardButtonAppearance::GetRect() const {
    const CImageAppearance& normal = images_[0];
    const rect_f& s = normal.source();
    return {normal.x(), normal.y(), normal.x() + (s.right - s.left),
            normal.y() + (s.bottom - s.top)};
}

// No DrawParameter is applied, so the point must be in the coordinates given to SetPosition.
bool CStandardButtonAppearance::HitTest(float x, float y) const {
    const rect_f r = GetRect();
    return x >= r.left && y >= r.top && x < r.right && y < r.bottom;
}

}  // namespace menu2
