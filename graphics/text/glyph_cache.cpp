// Glyph cache cell table.
#include "graphics/text/glyph_cache.h"

#include <algorithm>

GlyphCellTable::GlyphCellTable(std::uint32_t texture_size, std::int32_t cell_width,
                               std::int32_t cell_height) {
    // A cell side of zero or less leaves the table empty, so Find and Choose both return -1, and
    // it keeps the divisions below from dividing by zero.
    if (cell_width <= 0 || cell_height <= 0) return;
    // A 256-pixel texture with 24-pixel cells gives 10 columns; the last 16 pixels stay outside
    // the grid.
    const std::uint32_t columns = texture_size / static_cast<std::uint32_t>(cell_width);
    const std::uint32_t rows = texture_size / static_cast<std::uint32_t>(cell_height);
    cells_.resize(static_cast<std::size_t>(columns) * rows);
    pinned_.resize(cells_.size());
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const std::int32_t x = cell_width * static_cast<std::int32_t>(i % columns);
        const std::int32_t y = cell_height * static_cast<std::int32_t>(i / columns);
        cells_[i].rect = {x, y, x + cell_width, y + cell_height};
    }
}

int GlyphCellTable::Find(std::uint32_t code) const {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        // Age 0 must not match: a free cell still has code 0, and an aged-out cell is open for
        // reuse.
        if (cells_[i].age != 0 && cells_[i].code == code) return static_cast<int>(i);
    }
    return -1;
}

int GlyphCellTable::Choose() {
    int chosen = -1;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        GlyphCell& cell = cells_[i];
        // Pinned cells age too, so the step comes before the pin check. The strict comparison
        // keeps the first of equally old cells.
        if (cell.age != 0) --cell.age;
        if (pinned_[i]) continue;
        if (chosen < 0 || cell.age < cells_[chosen].age) chosen = static_cast<int>(i);
    }
    return chosen;
}

void GlyphCellTable::Store(int index, std::uint32_t code, float advance) {
    GlyphCell& cell = cells_[index];
    cell.age = kFreshAge;
    cell.code = code;
    cell.advance = advance;
}

void GlyphCellTable::Pin(int index) {
    // A repeated glyph in one draw must count once, as AllPinned compares this count with the cell
    // count.
    if (pinned_[index]) return;
    pinned_[index] = true;
    ++pinned_count_;
}

void GlyphCellTable::UnpinAll() {
    std::fill(pinned_.begin(), pinned_.end(), false);
    pinned_count_ = 0;
}
