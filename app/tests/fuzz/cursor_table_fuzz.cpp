// Fuzzes the cursor table "mainCursor.dat": the records are parsed, and the
// bytes of the trailing partial record (which the parser ignores) then drive
// the cursor as game code would: choose an image (also outside the table),
// set states (also outside the 16 the record has room for) and advance the
// animation. Without a device no sheet is drawn; the frame chosen must still
// lie inside the state's animation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/mouse_cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app::reset_mouse_cursor_for_testing();
    const std::span<const std::uint8_t> bytes(data, size);
    app::cursor_table() = app::ParseCursorTable(bytes);
    const std::vector<app::CursorEntry>& table = app::cursor_table();
    if (table.size() != size / app::kCursorEntrySize) __builtin_trap();

    const std::span<const std::uint8_t> script =
        bytes.subspan(table.size() * app::kCursorEntrySize);
    for (std::size_t at = 0; at + 3 <= script.size(); at += 3) {
        const auto image = static_cast<std::int8_t>(script[at]);
        const auto state = static_cast<std::int8_t>(script[at + 1]);
        const double dt = script[at + 2] / 255.0 * 0.2;
        app::cursor_image() = image % 8;
        if (state % 5 == 0) app::SetCursorState(state);
        if (state % 5 == 1) app::SetCursorState(4);
        if (state % 5 == 2) app::ReleaseCursor();
        app::ShowHardwareCursor(state & 1, state & 2);
        app::UpdateCursor(dt);
        int hot_x = 0, hot_y = 0, width = 0, height = 0;
        app::CursorDrawInfo(hot_x, hot_y, width, height);

        const int frame = app::cursor_frame();
        const int applied = app::cursor_applied_state();
        const int current = app::cursor_image();
        if (current < 0 || static_cast<std::size_t>(current) >= table.size() || applied == 4)
            continue;
        const int column = std::clamp(applied, 0, app::kCursorStates - 1);
        const int count = table[static_cast<std::size_t>(current)].frame_count[column];
        if (frame < 0 || frame >= std::max(count, 1)) __builtin_trap();
    }
    app::reset_mouse_cursor_for_testing();
    return 0;
}
