// The plan of a generated floor as text in the log: two lines per block row,
// six characters per block, with the links drawn between the blocks.
#include <string>

#include "core/log.h"
#include "dungeon/rogue_map.h"

namespace vessik::ROGUE {

namespace {

// Pads to three characters, the width of half a block's column: 7 gives 007 and 42 gives 042.
void put_number(std::string& line, std::int32_t n) {
    line += static_cast<char>('0' + n / 100);
    line += static_cast<char>('0' + n / 10);
    line += static_cast<char>('0' + n % 10);
}

}  // namespace

void CRogueMap::Dump() {
    // There is no plan to draw before one is made.
    if (blocks.empty()) return;
    const char* dashes = "---------------------------------";
    log_printf("%s", dashes);
    log_printf("room: %d", static_cast<int>(rooms.size()));
    // CountGroups writes the mark of every block, which is why a dump cannot be const.
    log_printf("rink: %d", CountGroups());
    log_printf("%s", "");
    for (std::int32_t y = 0; y < rows; ++y) {
        std::string first, second;
        for (std::int32_t x = 0; x < columns; ++x) {
            const Block& b = at(x, y);
            if (b.kind == kEmpty)
                first += "   ";
            else if (b.kind == kPassage)
                first += "-+-";
            else if (b.kind == kRoom)
                put_number(first, b.room);
            else
                first += "\\\\\\";
            const bool last_column = x == columns - 1;
            const bool last_row = y == rows - 1;
            if (last_column) {
                // The last column has no neighbour, and at(x + 1, y) would reach the next row or
                // run past the end. Blanks keep the width at six.
                first += "   ";
            } else if (b.kind == kRoom && at(x + 1, y).room == b.room) {
                // The gap inside a room is filled with its number, so room 12, two blocks wide,
                // reads 012012012.
                put_number(first, b.room);
            } else {
                // Only kClosed counts as shut here, so undecided sides and those opened from the
                // other side are drawn as links. Two open sides give three dashes; one gives a
                // single dash on its own side.
                const bool mine = b.links[kEast] != kClosed;
                const bool theirs = at(x + 1, y).links[kWest] != kClosed;
                first += mine ? '-' : ' ';
                first += mine && theirs ? '-' : ' ';
                first += theirs ? '-' : ' ';
            }
            if (last_row) {
                second += "   ";
            } else if (b.kind == kRoom && at(x, y + 1).room == b.room) {
                put_number(second, b.room);
            } else {
                const bool mine = b.links[kSouth] != kClosed;
                const bool theirs = at(x, y + 1).links[kNorth] != kClosed;
                second += ' ';
                // A bar when both sides are open, a tick at the top when only the upper block's
                // is, a comma when only the lower one's is.
                second += mine && theirs ? '|' : mine ? '\'' : theirs ? ',' : ' ';
                second += ' ';
            }
            // Rooms are rectangles, so the same number on the diagonal means all four blocks
            // around this corner belong to the room.
            if (b.kind == kRoom && !last_column && !last_row && at(x + 1, y + 1).room == b.room)
                put_number(second, b.room);
            else
                second += "   ";
        }
        log_printf("%s", first.c_str());
        log_printf("%s", second.c_str());
    }
    log_printf("%s", "");
    log_printf("%s", dashes);
}

}  // namespace vessik::ROGUE
