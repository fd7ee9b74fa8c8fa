// Font offset factors: built-in table and registry override.
#include "core/font_offsets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/registry_values.h"

namespace {

TEST(FontOffsets, BuiltInTableComparesBytesExactly) {
    struct Case {
        const char* face;
        float factor;
    };
    // Names match as a whole, never by prefix: "Microsoft YaHei" and its UI variant have different
    // factors, and the bare 源ノ角ゴシック gets 0.0 although its weights are listed. A face that is not
    // found, empty or null gives 0.0.
    const Case cases[] = {
        {"Gabriola", 0.5f},
        {"gabriola", 0.0f},  // case matters
        {"Cambria Math", 2.48f},
        {"Gadugi", -0.07f},
        {"Microsoft YaHei UI", 0.21f},
        {"Microsoft YaHei", 0.16f},
        {"Sitka Small", 0.43f},
        {"源ノ角ゴシック Heavy", 0.34f},  // code page 932 bytes
        {"源ノ角ゴシック Light", 0.2f},
        {"源ノ角ゴシック", 0.0f},
        {"Unknown Face", 0.0f},
        {"", 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(font_baseline_adjust(c.face, false), c.factor) << c.face;
    EXPECT_EQ(font_baseline_adjust(nullptr, false), 0.0f);
}

// The face is the value name. A failed ASSERT_EQ leaves only this helper, so the calling test
// still runs on.
void StoreFace(const char* face, const void* data, win::Dword size,
               win::Dword type = win::kRegDword) {
    ASSERT_EQ(write_registry_value(L"v1_font", kRegistryRootCommon, face, type, data, size), 1);
}

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(FontOffsets, RegistryValueOverridesWhenAskedFor) {
    const std::uint32_t one_and_a_quarter = Bits(1.25f);
    StoreFace("Gabriola", &one_and_a_quarter, 4);
    EXPECT_EQ(font_baseline_adjust("Gabriola", true), 1.25f);
    EXPECT_EQ(font_baseline_adjust("Gabriola", false), 0.5f);

    // A stored NaN is refused and the built-in factor is used.
    const std::uint32_t nan = Bits(std::numeric_limits<float>::quiet_NaN());
    StoreFace("Candara", &nan, 4);
    EXPECT_EQ(font_baseline_adjust("Candara", true), 0.07f);

    // The first four bytes are 1.25f in little-endian order, so reading just those would give
    // 1.25. The built-in -0.07 shows that a value of the wrong size is refused whole.
    const std::uint8_t eight[8] = {0, 0, 0xA0, 0x3F, 0, 0, 0, 0};
    StoreFace("Gadugi", eight, 8, win::kRegBinary);
    EXPECT_EQ(font_baseline_adjust("Gadugi", true), -0.07f);
    const std::uint8_t two[2] = {1, 2};
    StoreFace("MV Boli", two, 2, win::kRegBinary);
    EXPECT_EQ(font_baseline_adjust("MV Boli", true), 0.0f);

    // Negative factors are accepted, and only the named weight changes.
    const std::uint32_t minus_half = Bits(-0.5f);
    StoreFace("源ノ角ゴシック Bold", &minus_half, 4);
    EXPECT_EQ(font_baseline_adjust("源ノ角ゴシック Bold", true), -0.5f);
    EXPECT_EQ(font_baseline_adjust("源ノ角ゴシック Heavy", true), 0.34f);
    // The shared key, not the product key, holds the offsets.
    EXPECT_EQ(registry_value_exists(L"v1_font", "Gabriola"), 0);
}

}  // namespace
