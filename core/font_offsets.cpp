// The built-in table of font offset factors and its registry override.
#include "core/font_offsets.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/registry_values.h"

namespace {

struct FaceOffset {
    const char* face;  // code page 932
    float factor;
};

constexpr FaceOffset kFaceOffsets[] = {
    {"Cambria Math", 2.48f},
    {"Candara", 0.07f},
    {"Gabriola", 0.5f},
    {"Gadugi", -0.07f},
    {"Lucida Sans Unicode", 0.0f},
    {"Malgun Gothic", 0.16f},
    {"Microsoft Himalaya", -0.07f},
    {"Microsoft JhengHei", -0.07f},
    {"Microsoft New Tai Lue", 0.16f},
    {"Microsoft Sans Serif", 0.16f},
    {"Microsoft Tai Le", 0.16f},
    {"Microsoft YaHei", 0.16f},
    {"Microsoft YaHei UI", 0.21f},
    {"MS Reference Sans Serif", 0.16f},
    {"MV Boli", 0.0f},
    {"PMingLiU-ExtB", 0.0f},
    {"Sitka Banner", 0.38f},
    {"Sitka Display", 0.38f},
    {"Sitka Heading", 0.38f},
    {"Sitka Small", 0.43f},
    {"Sitka Subheading", 0.38f},
    {"Sitka Text", 0.38f},
    {"源ノ角ゴシック ExtraLight", 0.25f},
    {"源ノ角ゴシック Light", 0.2f},
    {"源ノ角ゴシック Normal", 0.2f},
    {"源ノ角ゴシック Regular", 0.2f},
    {"源ノ角ゴシック Medium", 0.25f},
    {"源ノ角ゴシック Bold", 0.3f},
    {"源ノ角ゴシック Heavy", 0.34f},
};

}  // namespace

float font_baseline_adjust(const char* face, bool use_registry) {
    if (face == nullptr) return 0.0f;
    if (use_registry) {
        win::Dword bits = 0;
        if (read_registry_dword(L"v1_font", kRegistryRootCommon, face, &bits)) {
            float factor;
            std::memcpy(&factor, &bits, sizeof factor);
            if (!std::isnan(factor)) return factor;
        }
    }
    // Byte comparison is exact for code page 932 too: two equal byte strings
    // are the same characters, and a trail byte can never match a lead byte
    // of an equal string at the same position.
    for (const FaceOffset& row : kFaceOffsets) {
        if (std::strcmp(row.face, face) == 0) return row.factor;
    }
    return 0.0f;
}
