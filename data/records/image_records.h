// The interface picture tables: "btImage" maps an image id to a picture file
// and a rectangle inside it; "btChCode" maps the glyphs of picture fonts to
// image ids, with kerning pairs. Both are sorted by their leading id.
#pragma once

#include <cstdint>
#include <string>

#include "data/records/fld_typed_table.h"
#include "data/records/record_field.h"

namespace info {

class imageinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 64;
    static constexpr std::uint32_t kNameSize = 32;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    // The colour index that labels of things shown with this icon take (the
    // widgets do not read it).
    static constexpr record_field_t kColour{"colour", 4, field_kind_t::i32};
    static constexpr record_field_t kOriginX{"origin_x", 8, field_kind_t::f32};
    static constexpr record_field_t kOriginY{"origin_y", 12, field_kind_t::f32};
    static constexpr record_field_t kLeft{"left", 16, field_kind_t::f32};
    static constexpr record_field_t kTop{"top", 20, field_kind_t::f32};
    static constexpr record_field_t kRight{"right", 24, field_kind_t::f32};
    static constexpr record_field_t kBottom{"bottom", 28, field_kind_t::f32};
    static constexpr record_field_t kName{"name", 32, field_kind_t::u8, kNameSize, 1};
    static constexpr const record_field_t* kFields[] = {
        &kId, &kColour, &kOriginX, &kOriginY, &kLeft, &kTop, &kRight, &kBottom, &kName};

    // The record of an image id, or a null view.
    static imageinf_t find(std::int32_t id);

    std::int32_t id() const { return get<kId>(); }
    std::int32_t colour() const { return get<kColour>(); }
    // NaN origins centre the picture; NaN right and bottom are the picture's
    // own size.
    float origin_x() const { return get<kOriginX>(); }
    float origin_y() const { return get<kOriginY>(); }
    float left() const { return get<kLeft>(); }
    float top() const { return get<kTop>(); }
    float right() const { return get<kRight>(); }
    float bottom() const { return get<kBottom>(); }
    // The picture name up to its zero byte, at most the field's 32 bytes.
    std::string name() const;
};

class charcodeinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 124;
    static constexpr std::uint32_t kSlots = 6;

    // A slot is a glyph (index 0 and up) or, with index -1, a kerning pair.
    static constexpr record_field_t kFontId{"font", 0, field_kind_t::i32};
    static constexpr record_field_t kIndex{"index", 4, field_kind_t::i32, kSlots, 20};
    static constexpr record_field_t kImage{"image", 8, field_kind_t::i32, kSlots, 20};
    static constexpr record_field_t kFirst{"first", 8, field_kind_t::u16, kSlots, 20};
    static constexpr record_field_t kSecond{"second", 10, field_kind_t::u16, kSlots, 20};
    static constexpr record_field_t kOffset{"offset", 12, field_kind_t::f32, kSlots, 20};
    static constexpr record_field_t kAdvance{"advance", 16, field_kind_t::f32, kSlots, 20};
    static constexpr record_field_t kExtent{"extent", 20, field_kind_t::f32, kSlots, 20};
    static constexpr const record_field_t* kFields[] = {&kFontId, &kIndex,  &kImage,   &kFirst,
                                                        &kSecond, &kOffset, &kAdvance, &kExtent};

    std::int32_t font() const { return get<kFontId>(); }
    std::int32_t index(std::uint32_t slot) const { return get<kIndex>(slot); }
    std::int32_t image(std::uint32_t slot) const { return get<kImage>(slot); }
    // Kerning slots: the pair and the adjustment (in `offset`).
    std::uint16_t first(std::uint32_t slot) const { return get<kFirst>(slot); }
    std::uint16_t second(std::uint32_t slot) const { return get<kSecond>(slot); }
    float offset(std::uint32_t slot) const { return get<kOffset>(slot); }
    float advance(std::uint32_t slot) const { return get<kAdvance>(slot); }
    float extent(std::uint32_t slot) const { return get<kExtent>(slot); }
};

fld_table_t<imageinf_t>& image_table();        // "btImage"
fld_table_t<charcodeinf_t>& charcode_table();  // "btChCode"

}  // namespace info
