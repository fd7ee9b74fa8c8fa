// Feeds arbitrary bytes to the scenario player's readers of outside data: the
// unpacked save image, the thumbnail record, the saved variable block and the
// backlog's reading of a message text, and the line layout of a page. The
// first byte picks the reader; each
// must return a result, never read past its input or crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "app/settings_values.h"
#include "core/log.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_line.h"
#include "scenario/messages/message_window.h"
#include "scenario/saves/save_slot_file.h"
#include "script/script_variables.h"

namespace {

// Every byte half a cell wide; tags are measured too, which only shortens
// lines.
class ByteFont final : public message_font_i {
public:
    std::int32_t Width(std::string_view text) override {
        return static_cast<std::int32_t>(text.size()) * 13;
    }
    std::int32_t PixelSize() override { return 0; }
    std::int32_t BaselineOffset() override { return 0; }
    void AddRef() override {}
    void Release() override {}
};

// Lays the whole text out line by line into the current window; every line
// must move on.
void LayOutPage(const std::string& text, bool typed) {
    ByteFont font;
    std::uint32_t consumed = 0;
    std::uint32_t colour = 0;
    settings_values().TextSpeed = typed ? 8 : 12;
    bool page_start = true;
    while (consumed < text.size()) {
        const std::uint32_t before = consumed;
        message_line_request_t request;
        request.text = std::string_view(text).substr(consumed);
        request.consumed = &consumed;
        request.colour_state = &colour;
        request.page_start = &page_start;
        request.font = &font;
        request.ruby_font = &font;
        request.indent_space = (text.size() & 1) != 0;
        LayoutMessageLine(request);
        if (consumed == before) __builtin_trap();
    }
    ClearTypingQueue();
    message_window(current_message_window()).pending_lines = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    log_enabled = 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % 5) {
        case 0: {
            save_data_t save;
            ParseSaveImage(bytes, save);
            break;
        }
        case 1:
            TakeThumbnailRecord(bytes, data[0] / 4);
            break;
        case 2: {
            script_var_map_t map;
            LoadScriptVariables(map, bytes);
            break;
        }
        case 3:
            LayOutPage(std::string(bytes.begin(), bytes.end()), data[0] / 5 % 2 != 0);
            break;
        default: {
            const std::string text(bytes.begin(), bytes.end());
            GetBacklog().RecordMessage(text.c_str(), text.c_str(), nullptr, nullptr);
            PlainSlotText(text);
            GetBacklog().ClearBacklog();
            break;
        }
    }
    return 0;
}
