// Appearances: reusable drawing styles a menu widget holds and draws at a
// position through one transform: a single image and the nine-part window
// frame. Each rebuilds its vertices only after a change (Render) and draws
// untransformed vertices carried through the parameter's transform.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/matrix.h"
#include "ui/bokeh.h"
#include "ui/widget_base.h"

class D3DTexture;

namespace menu2 {

// Where and how an appearance draws: the transform is the identity for
// (0, 0) at scale 1, else scaling then translation, made on first use.
class DrawParameter {
public:
    DrawParameter(float x = 0, float y = 0, float scale = 1, float alpha = 1)
        : x(x), y(y), scale(scale), alpha(alpha) {}
    const vessik::graphic::matrix_t& Transform();

    float x, y, scale, alpha;

private:
    std::optional<vessik::graphic::matrix_t> transform_;
};

class CAppearance {
public:
    CAppearance();
    virtual ~CAppearance();
    CAppearance(const CAppearance&) = delete;
    CAppearance& operator=(const CAppearance&) = delete;

    virtual void Rebuild() = 0;
    virtual void Draw(DrawParameter& parameter) = 0;

    std::uint32_t serial() const { return serial_; }
    void MarkDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }

private:
    friend void Render(CAppearance& appearance, DrawParameter& parameter);
    std::uint32_t serial_;
    bool dirty_ = true;
};

// Rebuilds a dirty appearance, then draws it.
void Render(CAppearance& appearance, DrawParameter& parameter);

// The vertex colour for an alpha: white with (int)(a x 255 + 0.5), 0 at or
// below 0 and 255 at or above 1.
std::uint32_t AlphaColour(float alpha);
// A coordinate on a pixel centre: rounded half away from zero, minus 0.5.
float PixelCentre(float v);

using vertex_t = vessik::widget::texture_vertex_t;

// The vertices carried through a transform, each with the colour.
std::vector<vertex_t> PlaceVertices(const std::vector<vertex_t>& vertices,
                                    const vessik::graphic::matrix_t& transform,
                                    std::uint32_t colour);

struct rect_f {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class CImageAppearance : public CAppearance {
public:
    // True when an image is set; without a rectangle the whole logical
    // image is shown. Without an image the rectangle empties.
    bool SetImage(std::shared_ptr<D3DTexture> image, const rect_f* source = nullptr);
    void SetPosition(float x, float y);
    void Rebuild() override;
    void Draw(DrawParameter& parameter) override;

    const std::shared_ptr<D3DTexture>& image() const { return image_; }
    const rect_f& source() const { return source_; }
    float x() const { return x_; }
    float y() const { return y_; }

private:
    std::shared_ptr<D3DTexture> image_;
    rect_f source_;
    float scale_u_ = 1, scale_v_ = 1;
    float x_ = 0, y_ = 0;
    std::array<vertex_t, 4> vertices_{};
};

class CFrameAppearance : public CAppearance {
public:
    virtual void SetScale(float scale);
    virtual void SetAlpha(float alpha);
    // (0, 0, width, height).
    virtual rect_f GetRect() const;
    // The whole frame's bounds on screen.
    virtual rect_f GetOuterRect(DrawParameter& parameter) = 0;
    virtual void SetSize(float width, float height);
    // The mask flag: the frame marks only its coverage (the stencil pass of
    // the widget registry), without colour and without backdrop.
    void SetMask(bool mask) { mask_ = mask; }

protected:
    float width_ = 0, height_ = 0;
    float scale_ = 1;
    float alpha_ = 1;
    bool mask_ = false;
};

// The window frame of pictures 0 to 3: a repeated background, edge strips
// and corners around an inner area, with the blurred backdrop under it on
// request.
class CStandardFrameAppearance : public CFrameAppearance {
public:
    static constexpr std::int32_t kNotSet = static_cast<std::int32_t>(0x80000000u);

    CStandardFrameAppearance();

    void Rebuild() override;
    void Draw(DrawParameter& parameter) override;
    rect_f GetOuterRect(DrawParameter& parameter) override;

    void SetBlur(bool blur) { blur_ = blur; }
    bool blur() const { return blur_; }
    // Margins and insets replacing the metrics (kNotSet: from the metrics);
    // the frame is rebuilt only when a value changes.
    void SetMarginOverride(std::int32_t x, std::int32_t y);
    void SetInsetOverride(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom);
    // Border width and height (the margins), then the left, top, right and
    // bottom insets, each kNotSet for the default.
    using border_metrics_t = std::array<std::int32_t, 6>;
    void SetBorderMetrics(const border_metrics_t& metrics);
    const border_metrics_t& BorderMetrics() const { return border_metrics_; }

    // The outer insets: how far the frame reaches beyond the inner area.
    rect_f OuterInsets() const;
    float MarginX() const;
    float MarginY() const;

    struct batch_t {
        std::vector<vertex_t> vertices;
        std::vector<std::uint16_t> indices;
    };
    // 0 background, 1 left and right edges, 2 top and bottom, 3 corners.
    const std::array<batch_t, 4>& batches() const { return batches_; }

private:
    std::int32_t Inset(int side) const;

    bool blur_ = false;
    border_metrics_t border_metrics_{kNotSet, kNotSet, kNotSet, kNotSet, kNotSet, kNotSet};
    std::array<std::shared_ptr<D3DTexture>, 4> images_;
    std::array<batch_t, 4> batches_;
    std::unique_ptr<bokeh_t> bokeh_;
};

// A three-state button of pictures 4 and 5: normal, lowered, raised.
class CStandardButtonAppearance : public CAppearance {
public:
    CStandardButtonAppearance();
    // 0 and 2: picture 4's lower right or lower left quarter cell; 1 and 3:
    // picture 5's left or right half over its full height.
    void SetKind(int kind);
    void SetState(int state) { state_ = state; }
    void SetPosition(float x, float y);
    void Rebuild() override {}
    void Draw(DrawParameter& parameter) override;
    // The normal image's rectangle.
    rect_f GetRect() const;
    // Left and top inclusive, right and bottom exclusive.
    bool HitTest(float x, float y) const;

private:
    std::array<CImageAppearance, 3> images_;
    int state_ = 0;
    int kind_ = 0;
    float x_ = 0, y_ = 0;
};

}  // namespace menu2
