// The program's icons.
#include "app/shell_icons.h"

#include <cstdlib>

#include "app/dialog_resources.h"

namespace app {
namespace {

// Paints the program's icons pixel by pixel into row-major ARGB pictures, so no image files are
// read. DrawShellIcon picks the painter and size for an id, and RegisterShellIcons hands each
// finished picture to the window layer. Pixels a painter skips stay transparent.
constexpr std::uint32_t kClear = 0x00000000u;
constexpr std::uint32_t kNavy = 0xFF1E2A5Au;
constexpr std::uint32_t kGold = 0xFFE8B828u;
constexpr std::uint32_t kPaper = 0xFFFAFAF4u;
constexpr std::uint32_t kRule = 0xFF8AA8D8u;
constexpr std::uint32_t kMargin = 0xFFD84848u;
constexpr std::uint32_t kBinding = 0xFF505050u;

// A navy tile with rounded corners and a gold diamond in the middle.
win::IconPicture ProgramIcon(int size) {
    win::IconPicture icon{size, size, std::vector<std::uint32_t>(std::size_t(size) * size, kClear)};
    const int corner = size / 8;
    const int centre = size / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dx = std::min(x, size - 1 - x), dy = std::min(y, size - 1 - y);
            // dx and dy are the distances to the nearest edges. At size 32 the corner is 4 and ten
            // pixels stay clear in each corner; at size 16 it is 2 and three stay clear.
            if (dx + dy < corner) continue;  // cut corners
            const bool diamond = std::abs(x - centre) + std::abs(y - centre) < size * 3 / 8;
            icon.argb[std::size_t(y) * size + x] = diamond ? kGold : kNavy;
        }
    }
    return icon;
}

// A ruled page with a red margin line under a grey binding.
win::IconPicture WritingPad() {
    constexpr int kSize = 32;
    win::IconPicture icon{kSize, kSize, std::vector<std::uint32_t>(kSize * kSize, kClear)};
    for (int y = 2; y < kSize - 1; ++y) {
        for (int x = 4; x < kSize - 4; ++x) {
            std::uint32_t colour = kPaper;
            // The order of the tests decides overlaps: the binding fills rows 2 to 5, and the
            // margin in column 9 wins over the rules on rows 9, 13 and so on to 29.
            if (y < 6)
                colour = kBinding;
            else if (x == 9)
                colour = kMargin;
            else if (y % 4 == 1)
                colour = kRule;
            // Must come last, so that the grey frame covers the ends of the rules.
            if (x == 4 || x == kSize - 5 || y == kSize - 2) colour = kBinding;
            icon.argb[std::size_t(y) * kSize + x] = colour;
        }
    }
    return icon;
}

}  // namespace

win::IconPicture DrawShellIcon(int id) {
    switch (id) {
        case kIconProgram:
            return ProgramIcon(32);
        case kIconNotepad:
            return WritingPad();
        case kIconSmall:
            return ProgramIcon(16);
        default:
            return {};
    }
}

void RegisterShellIcons() {
    // The initialiser of a function-local static runs once, so later calls skip the drawing.
    static const bool registered = [] {
        for (const int id : {kIconProgram, kIconNotepad, kIconSmall})
            win::RegisterIconPicture(id, DrawShellIcon(id));
        return true;
    }();
    (void)registered;
}

}  // namespace app
