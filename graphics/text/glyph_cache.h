// The cell table of a font's glyph cache: equal cells in a square texture,
// each holding one rendered character, replaced least recently rendered
// first. Cells pinned by a draw are not replaced until the draw unpins them.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/device/screen_rect.h"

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
    // Ages every cell by one and picks the cell for a new character among
    // the unpinned ones: the first free cell, else the first of the oldest.
    // -1 when no cell is unpinned.
    int Choose();
    // Records a rendered character in the chosen cell.
    void Store(int index, std::uint32_t code, float advance);

    // A draw renders all its glyphs before one upload and then draws them,
    // so it pins each cell it uses: a later glyph of the same draw must not
    // replace a picture that is still to be drawn.
    void Pin(int index);
    void UnpinAll();
    // Whether a new character would find no cell (false without cells, as
    // then no draw can ever make room).
    bool AllPinned() const { return !cells_.empty() && pinned_count_ == cells_.size(); }

private:
    std::vector<GlyphCell> cells_;
    std::vector<bool> pinned_;
    std::size_t pinned_count_ = 0;
};
