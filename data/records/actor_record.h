// Interface::actorinf_t, the 124-byte record of "btActor": how a unit or
// floor object looks on screen (which figure, from where, its scale and
// offsets, shadow, size for effects, hug geometry and display flags).
// Sorted by the signed id at its start.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/records/record_field.h"

namespace vessik::Interface {

class actorinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    static constexpr std::uint32_t kRecordSize = 124;
    static constexpr std::uint32_t kModelNameSize = 24;
    static constexpr std::uint32_t kOverlayMotionSize = 12;

    using fld_less = fld_less_i32_t;

    static constexpr record_field_t kId{"id", 0x00, field_kind_t::i32};
    // 'E' effect figure, 'M' model, 'S' sprite; any other letter loads a
    // sprite.
    static constexpr record_field_t kKindLetter{"kind_letter", 0x04, field_kind_t::i32};
    // The sprite's or portrait's character number; the effect number of 'E';
    // -1 with 'S' is the item picture.
    static constexpr record_field_t kNumber{"number", 0x08, field_kind_t::i32};
    // Zero-terminated within its bytes, or not terminated at all.
    static constexpr record_field_t kModelName{"model_name", 0x0c, field_kind_t::u8, kModelNameSize,
                                               1};
    static constexpr record_field_t kOverlayMotion{"overlay_motion", 0x24, field_kind_t::u8,
                                                   kOverlayMotionSize, 1};
    // 'M': negative = the model lies in "OBJ", else in "ENEMY"; 'E': the
    // effect figure's first parameter.
    static constexpr record_field_t kFolderSign{"folder_sign", 0x30, field_kind_t::f32};
    static constexpr record_field_t kEffectParameter2{"effect_parameter2", 0x34, field_kind_t::u32};
    static constexpr record_field_t kScale{"scale", 0x38, field_kind_t::f32};
    static constexpr record_field_t kShadow{"shadow", 0x3c, field_kind_t::f32};
    static constexpr record_field_t kHeightOffset{"height_offset", 0x40, field_kind_t::f32};
    static constexpr record_field_t kDepthOffset{"depth_offset", 0x44, field_kind_t::f32};
    static constexpr record_field_t kBaseHeight{"base_height", 0x48, field_kind_t::f32};
    // In cells; NaN: 5.0 world units whatever the figure.
    static constexpr record_field_t kWidth{"width", 0x4c, field_kind_t::f32};
    // A height factor; NaN: 1.0.
    static constexpr record_field_t kHeight{"height", 0x50, field_kind_t::f32};
    static constexpr record_field_t kHoldDistance{"hold_distance", 0x54, field_kind_t::f32};
    static constexpr record_field_t kHoldHeight{"hold_height", 0x58, field_kind_t::f32};
    static constexpr record_field_t kHoldDistance2{"hold_distance2", 0x5c, field_kind_t::f32};
    static constexpr record_field_t kHoldHeight2{"hold_height2", 0x60, field_kind_t::f32};
    static constexpr record_field_t kHoldTilt{"hold_tilt", 0x64, field_kind_t::f32};
    static constexpr record_field_t kShapeOffsetX{"shape_offset_x", 0x68, field_kind_t::f32};
    static constexpr record_field_t kShapeOffsetY{"shape_offset_y", 0x6c, field_kind_t::f32};
    static constexpr record_field_t kShapeScale{"shape_scale", 0x70, field_kind_t::f32};
    static constexpr record_field_t kPopScale{"pop_scale", 0x74, field_kind_t::f32};
    // Bit 0 aura kind 1; 1 timed run transition; 2 floats; 3 fixed facing;
    // 4 actor kind 3; 5 aura kind 3; 6 aura kind 4; 7 unit flag cleared.
    static constexpr record_field_t kFlags{"flags", 0x78, field_kind_t::u8};
    // Bit 0: the model's extension data lies in the model's folder.
    static constexpr record_field_t kFlags2{"flags2", 0x79, field_kind_t::u8};

    static constexpr const record_field_t* kFields[] = {
        &kId,           &kKindLetter,       &kNumber,      &kModelName, &kOverlayMotion,
        &kFolderSign,   &kEffectParameter2, &kScale,       &kShadow,    &kHeightOffset,
        &kDepthOffset,  &kBaseHeight,       &kWidth,       &kHeight,    &kHoldDistance,
        &kHoldHeight,   &kHoldDistance2,    &kHoldHeight2, &kHoldTilt,  &kShapeOffsetX,
        &kShapeOffsetY, &kShapeScale,       &kPopScale,    &kFlags,     &kFlags2};

    std::int32_t id() const { return get<kId>(); }
    std::int32_t kind_letter() const { return get<kKindLetter>(); }
    std::int32_t number() const { return get<kNumber>(); }
    // The names up to their first zero, never past their own bytes.
    std::string_view model_name() const { return bounded(kModelName); }
    std::string_view overlay_motion() const { return bounded(kOverlayMotion); }
    float folder_sign() const { return get<kFolderSign>(); }
    std::uint32_t effect_parameter2() const { return get<kEffectParameter2>(); }
    float scale() const { return get<kScale>(); }
    float shadow() const { return get<kShadow>(); }
    float height_offset() const { return get<kHeightOffset>(); }
    float depth_offset() const { return get<kDepthOffset>(); }
    float base_height() const { return get<kBaseHeight>(); }
    float width() const { return get<kWidth>(); }
    float height() const { return get<kHeight>(); }
    float hold_distance() const { return get<kHoldDistance>(); }
    float hold_height() const { return get<kHoldHeight>(); }
    float hold_distance2() const { return get<kHoldDistance2>(); }
    float hold_height2() const { return get<kHoldHeight2>(); }
    float hold_tilt() const { return get<kHoldTilt>(); }
    float shape_offset_x() const { return get<kShapeOffsetX>(); }
    float shape_offset_y() const { return get<kShapeOffsetY>(); }
    float shape_scale() const { return get<kShapeScale>(); }
    float pop_scale() const { return get<kPopScale>(); }
    std::uint8_t flags() const { return get<kFlags>(); }
    std::uint8_t flags2() const { return get<kFlags2>(); }

private:
    std::string_view bounded(const record_field_t& field) const {
        const char* text = reinterpret_cast<const char*>(bytes() + field.offset);
        std::size_t length = 0;
        while (length < field.count && text[length] != '\0') ++length;
        return {text, length};
    }
};

}  // namespace vessik::Interface
