// The records of the battle's two presentation tables: "btSingly" (32 bytes,
// one effect placed on each target at a height and size that follow its
// body, and the sizes of the auras) and "btEffect" (92 bytes, an effect
// placed between a source and its targets with four timings). Both are
// sorted by the signed id at their start.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace vessik::Interface {

class singlyinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    static constexpr std::uint32_t kRecordSize = 32;
    using fld_less = fld_less_i32_t;

    // Effect numbers that are no effect of the engine.
    static constexpr std::int32_t kScreenFlash = 65536;
    static constexpr std::int32_t kNoEffect = 65537;

    static constexpr record_field_t kId{"id", 0x00, field_kind_t::i32};
    static constexpr record_field_t kEffect{"effect", 0x04, field_kind_t::i32};
    // World units above the target's ground point; NaN: not given.
    static constexpr record_field_t kHeight{"height", 0x08, field_kind_t::f32};
    // The effect's scale; NaN: not given.
    static constexpr record_field_t kSize{"size", 0x0c, field_kind_t::f32};
    // A multiple of the target's body height; wins over height. NaN: not given.
    static constexpr record_field_t kBodyHeight{"body_height", 0x10, field_kind_t::f32};
    // A multiple of the body radius (of an aura's actor width); wins over
    // size. NaN: not given.
    static constexpr record_field_t kBodySize{"body_size", 0x14, field_kind_t::f32};
    // An aura's extra pull towards the camera, world units.
    static constexpr record_field_t kAuraHeight{"aura_height", 0x18, field_kind_t::f32};
    // Bit 0 silent start, bit 1 quiet start.
    static constexpr record_field_t kFlags{"flags", 0x1c, field_kind_t::u32};

    static constexpr const record_field_t* kFields[] = {
        &kId, &kEffect, &kHeight, &kSize, &kBodyHeight, &kBodySize, &kAuraHeight, &kFlags};

    std::int32_t id() const { return get<kId>(); }
    std::int32_t effect() const { return get<kEffect>(); }
    float height() const { return get<kHeight>(); }
    float size() const { return get<kSize>(); }
    float body_height() const { return get<kBodyHeight>(); }
    float body_size() const { return get<kBodySize>(); }
    float aura_height() const { return get<kAuraHeight>(); }
    std::uint32_t flags() const { return get<kFlags>(); }
};

class effectinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    static constexpr std::uint32_t kRecordSize = 92;
    using fld_less = fld_less_i32_t;

    static constexpr record_field_t kId{"id", 0x00, field_kind_t::i32};
    // 65536 the white screen flash, 65537 the flying item picture.
    static constexpr record_field_t kEffect{"effect", 0x04, field_kind_t::i32};
    // Placement and parameter switches (see effect_presentation.h).
    static constexpr record_field_t kFlags{"flags", 0x08, field_kind_t::u32};
    static constexpr record_field_t kScale{"scale", 0x0c, field_kind_t::f32};
    // World units added to the height of both points.
    static constexpr record_field_t kLift{"lift", 0x10, field_kind_t::f32};
    // Angles in radians, distances and heights in cells.
    static constexpr record_field_t kFromAngle{"from_angle", 0x14, field_kind_t::f32};
    static constexpr record_field_t kFromDistance{"from_distance", 0x18, field_kind_t::f32};
    static constexpr record_field_t kFromHeight{"from_height", 0x1c, field_kind_t::f32};
    static constexpr record_field_t kToAngle{"to_angle", 0x24, field_kind_t::f32};
    static constexpr record_field_t kToDistance{"to_distance", 0x28, field_kind_t::f32};
    static constexpr record_field_t kToHeight{"to_height", 0x2c, field_kind_t::f32};
    static constexpr record_field_t kParam1{"param1", 0x34, field_kind_t::f32};
    static constexpr record_field_t kParam2{"param2", 0x38, field_kind_t::f32};
    // Seconds; time0 is seconds per cell of distance under flag bit 0.
    static constexpr record_field_t kTime0{"time0", 0x3c, field_kind_t::f64};
    static constexpr record_field_t kTime1{"time1", 0x44, field_kind_t::f64};
    static constexpr record_field_t kTime2{"time2", 0x4c, field_kind_t::f64};
    static constexpr record_field_t kTime3{"time3", 0x54, field_kind_t::f64};

    static constexpr const record_field_t* kFields[] = {
        &kId,           &kEffect,     &kFlags,   &kScale,      &kLift,     &kFromAngle,
        &kFromDistance, &kFromHeight, &kToAngle, &kToDistance, &kToHeight, &kParam1,
        &kParam2,       &kTime0,      &kTime1,   &kTime2,      &kTime3};

    std::int32_t id() const { return get<kId>(); }
    std::int32_t effect() const { return get<kEffect>(); }
    std::uint32_t flags() const { return get<kFlags>(); }
    bool flag(int bit) const { return ((flags() >> bit) & 1u) != 0; }
    float scale() const { return get<kScale>(); }
    float lift() const { return get<kLift>(); }
    float from_angle() const { return get<kFromAngle>(); }
    float from_distance() const { return get<kFromDistance>(); }
    float from_height() const { return get<kFromHeight>(); }
    float to_angle() const { return get<kToAngle>(); }
    float to_distance() const { return get<kToDistance>(); }
    float to_height() const { return get<kToHeight>(); }
    float param1() const { return get<kParam1>(); }
    float param2() const { return get<kParam2>(); }
    double time0() const { return get<kTime0>(); }
    double time1() const { return get<kTime1>(); }
    double time2() const { return get<kTime2>(); }
    double time3() const { return get<kTime3>(); }
};

}  // namespace vessik::Interface
