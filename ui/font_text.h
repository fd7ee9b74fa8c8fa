// One string drawn with a glyph-texture font, aligned around its position,
// with an optional shadow or outline, sized for the draw tree's vertical
// scale. Texts of one pixel size and style share their font.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/node.h"
#include "ui/widget_base.h"

class D3DFont;
class D3DFont_UserIcon;
struct FontIconSet;

namespace vessik::widget {

class font_text_t : public draw::node_t,
                    public writable_position_t<font_text_t>,
                    public writable_align_t<font_text_t>,
                    public writable_color_t<font_text_t> {
public:
    struct data_t;
    // The longest text set_text_format makes; longer results are cut.
    static constexpr std::size_t kFormatLimit = 4095;

    font_text_t(std::int32_t size, float x, float y, std::uint32_t colour, double alpha);
    ~font_text_t() override;

    font_text_t& set_text(const std::string& text);
    font_text_t& set_text_move(std::string&& text);
    font_text_t& set_text_format(const char* format, ...);

    void prepare(draw::context_t& context) override;
    void draw(draw::context_t& context) override;

    // Read at layout and draw time.
    std::int32_t style = 0;  // font preset: 1 fixed-pitch, 2 textbook, else proportional
    bool bold = false;
    std::int32_t effect_kind = 0;  // 1 shadow, 2 outline, 3 thick outline
    std::uint32_t effect_colour = 0xFF000000u;
    std::uint32_t format_flags = 0x10C00u;
    // The inline icons of this text; none: the global sheet.
    std::shared_ptr<D3DFont_UserIcon> icon_set;

    const std::string& text() const { return text_; }
    D3DFont* font() const { return font_.get(); }
    // The font size the draw tree's scale asks for, at least 1.
    std::int32_t pixel_size() const { return pixel_size_; }
    float offset_x() const { return offset_[0]; }
    float offset_y() const { return offset_[1]; }
    // Layouts run so far (measurements of the text).
    int layouts() const { return layouts_; }

private:
    void layout(const draw::context_t& context);
    void effect_pass(float x, float y, std::uint32_t colour);
    const FontIconSet* icons() const;

    std::shared_ptr<data_t> data_;
    bool needs_decomposition_ = true;
    std::int32_t laid_geometry_, laid_content_;
    std::int32_t size_;
    std::int32_t pixel_size_ = 0;
    std::string text_;
    std::array<float, 2> offset_{};
    std::shared_ptr<D3DFont> font_;
    int layouts_ = 0;
};

// An effect's offset set for a font of a pixel height: its offsets scaled
// for the height and its pass strength and exponent.
struct effect_offsets_t {
    const std::vector<float>* offsets = nullptr;  // x, y pairs
    float strength = 0;
    float exponent = 1;
};
// Null offsets for kind 0 or above 3.
effect_offsets_t effect_offsets(std::int32_t kind, std::int32_t pixel_height);
// The alpha of one effect pass for the combined colour's alpha byte; 0 draws
// nothing.
std::uint32_t effect_pass_alpha(std::uint32_t alpha_byte, const effect_offsets_t& set);

}  // namespace vessik::widget
