// A measuring font for layout tests: full-width characters of code page
// 932 one cell wide, others half a cell; colour tags take no room.
#pragma once

#include <cstdint>
#include <string_view>

#include "scenario/messages/message_layout.h"

namespace scenario_testing {

inline constexpr std::int32_t kCell = 27;  // trunc(1.1 x 25) at 1280 x 720

class MonospaceFont final : public message_font_i {
public:
    std::int32_t Width(std::string_view text) override {
        std::int32_t width = 0;
        bool in_tag = false;
        for (std::size_t at = 0; at < text.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            if (byte == '[') in_tag = true;
            if (in_tag) {
                in_tag = byte != ']';
            } else if ((byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0) {
                width += kCell;
                ++at;
            } else {
                width += kCell / 2;
            }
        }
        return width;
    }
    std::int32_t PixelSize() override { return 0; }
    std::int32_t BaselineOffset() override { return 20; }
    std::int32_t LineHeight() override { return kCell; }
    void AddRef() override { ++references; }
    void Release() override { --references; }

    int references = 0;
};

}  // namespace scenario_testing
