// The scroll bar and the pulsing cursor rectangle of the grid menus, drawn
// from frame picture 4 and untextured.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/advancable.h"
#include "ui/appearance.h"

namespace menu2 {

class CScrollBarAppearance : public CAppearance {
public:
    // How far the thumb travels per pixel dragged.
    virtual float LengthFactor() const { return 1.0f; }
    // 0 the thumb, 1 the bar's thickness, 2 the track before the thumb, 3 the
    // track after it: bounds on screen.
    virtual rect_f PartRect(int part, DrawParameter& parameter) = 0;
    // Left and top inclusive, right and bottom exclusive.
    bool HitTest(int part, DrawParameter& parameter, float x, float y);
};

class CStandardScrollBarAppearance : public CScrollBarAppearance {
public:
    CStandardScrollBarAppearance();

    // 0 vertical, 1 horizontal (the vertical picture turned a quarter).
    void SetOrientation(int orientation);
    void SetLength(float length);
    // The value is clamped into [minimum, maximum].
    void SetRange(std::int32_t minimum, std::int32_t maximum);
    void SetValue(std::int32_t value);
    // The visible share of the whole, 0 to 1: the thumb's share of the length.
    void SetPage(float fraction);
    void SetShape(float f1, float f2, float f3, float f4);

    void Rebuild() override;
    void Draw(DrawParameter& parameter) override;
    rect_f PartRect(int part, DrawParameter& parameter) override;

    // The value's share of the range: 0 when the range is empty.
    float Fraction() const;
    std::int32_t value() const { return value_; }

private:
    // A point of bar space (x across, y along) turned by the orientation.
    std::pair<float, float> Oriented(float across, float along) const;

    int orientation_ = 0;
    float length_ = 0;
    std::int32_t minimum_ = 0, maximum_ = 100;
    float page_ = 0;
    std::int32_t value_ = 0;
    std::array<float, 4> shape_{1, 1, 1, 1};
    std::shared_ptr<D3DTexture> image_;
    std::vector<vertex_t> vertices_;
    std::vector<std::uint16_t> indices_;
};

// The cursor rectangle: pulses with |cos(2t)| unless steady, drawn additively.
class CStandardCursorAppearance : public CAppearance, public CAdvancable {
public:
    CStandardCursorAppearance();
    void SetSize(float width, float height);
    void SetState(int state) { state_ = state; }
    void SetSteady(bool steady) { steady_ = steady; }
    // The pulse starts again at full strength.
    void Reset();
    void Advance(double dt) override { time_ += dt; }
    void Rebuild() override;
    void Draw(DrawParameter& parameter) override;

    std::array<std::uint32_t, 3> colours{0xFF0000A0u, 0x000000A0u, 0x000000A0u};
    double time() const { return time_; }

protected:
    // The corners after the transform, before drawing; derived cursors may
    // move them.
    virtual void PlaceCorners(std::array<vessik::widget::colour_vertex_t, 4>& corners) const {
        (void)corners;
    }

private:
    float width_ = 0, height_ = 0;
    bool steady_ = false;
    int state_ = 0;
    double time_ = 0;
    std::array<vessik::widget::colour_vertex_t, 4> vertices_{};
};

}  // namespace menu2
