// Font offset factors: built-in table and registry override.
#include "core/font_offsets.h"

#include <gtest/gtest.h>

namespace {

TEST(FontOffsets, BuiltInTableComparesBytesExactly) {
    struct Case {
        const char* face;
        float factor;
    };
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

}  // namespace
