// A number drawn with the glyph pictures of a picture font ("btChCode"):
// an optional prefix glyph, the decimal digits and an optional suffix glyph,
// kerned by the font's pairs and aligned about its position.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/node.h"
#include "ui/image_widgets.h"
#include "ui/widget_base.h"

namespace vessik::widget {

// One glyph of a picture font.
struct glyph_slot_t {
    bool present = false;
    std::int32_t image = 0;
    float offset = 0;   // left bearing
    float advance = 0;  // pen step
    float extent = 0;   // right edge
};

class image_text_t : public draw::node_t,
                     public writable_position_t<image_text_t>,
                     public writable_uniform_scale_t<image_text_t>,
                     public writable_align_t<image_text_t>,
                     public writable_color_t<image_text_t>,
                     public writable_round_t<image_text_t> {
public:
    static constexpr std::int32_t kSignGlyph = 10;

    image_text_t(std::int32_t font_id, float x, float y, double alpha, float scale);

    image_text_t& set_number(std::uint32_t number);
    // The number set; -1 before any.
    std::int64_t number() const { return number_ ? number_->number : -1; }
    // The prefix becomes glyph 10.
    image_text_t& set_sign_prefix();
    image_text_t& set_suffix(std::int32_t glyph);

    void prepare(draw::context_t& context) override;
    void draw(draw::context_t& context) override;

    struct glyph_t {
        std::int32_t index = 0;
        float adjustment = 0;
        glyph_slot_t slot;
        std::unique_ptr<image_box_t> box;  // null when the picture has no record
    };
    const std::vector<glyph_t>& glyphs() const { return glyphs_; }
    float total_advance() const { return total_; }

private:
    struct number_t {
        std::int64_t number = -1;
        std::int32_t prefix = -1, suffix = -1;
    };
    number_t& number_record();
    void rebuild();
    void place();

    std::int32_t font_id_;
    std::unique_ptr<number_t> number_;
    std::vector<glyph_t> glyphs_;
    float total_ = 0, smallest_top_ = 0, largest_bottom_ = 0;
    std::int32_t laid_geometry_, laid_content_, laid_colour_;
};

// The glyphs of a font by glyph index, and its kerning adjustment of a pair
// (0 when the pair is not listed); both copied from the table once per font
// id that has records.
const std::vector<glyph_slot_t>& font_glyphs(std::int32_t font_id);
float font_kerning(std::int32_t font_id, std::int32_t first, std::int32_t second);
void reset_image_text_caches_for_testing();

}  // namespace vessik::widget
