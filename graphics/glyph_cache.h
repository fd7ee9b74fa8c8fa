// The cell table of a font's glyph cache: equal cells in a square texture,
// each holding one rendered character, replaced least recently rendered
// first.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/screen_rect.h"

struct GlyphCell {
    std::uint32_t age = 0;  // 0: free or fully aged; kFreshAge when just rendered
    std::uint32_t code = 0;
    ScreenRect rect;
    float advance = 0;
};

class GlyphCellTable {
public:
    static constexpr std::uint32_t kFreshAge = 0x7FFE;

    GlyphCellTable() = default;
    // Cells of `cell_width` x `cell_height` laid row by row in a square of
    // side `texture_size`.
    GlyphCellTable(std::uint32_t texture_size, std::int32_t cell_width, std::int32_t cell_height);

    std::size_t size() const { return cells_.size(); }
    const GlyphCell& cell(std::size_t index) const { return cells_[index]; }

    // The cell holding the character, or -1.
    int Find(std::uint32_t code) const;
    // Ages every cell by one and picks the cell for a new character: the
    // first free cell, else the first of the oldest. -1 without cells.
    int Choose();
    // Records a rendered character in the chosen cell.
    void Store(int index, std::uint32_t code, float advance);

private:
    std::vector<GlyphCell> cells_;
};
