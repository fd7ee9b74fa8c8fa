// Icon sheets that one font draws inline in its texts (instead of the
// global sheet): a picture divided into n x n cells.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/text/font_layout.h"

class D3DTexture;

// A loaded picture and its cells per side; 1 x 1 when the load failed.
struct CellTexture {
    std::shared_ptr<D3DTexture> texture;
    std::int32_t cells = 1;
};

// Loads the picture at `path` (a program path) divided into n x n cells.
CellTexture LoadCellTexture(const char* path, std::int32_t n);

class D3DFont_UserIcon {
public:
    explicit D3DFont_UserIcon(CellTexture sheet);
    // What D3DFont::Draw and Measure take for the texts of this sheet.
    const FontIconSet* icons() const { return &icons_; }
    const D3DTexture* texture() const { return sheet_.texture.get(); }

private:
    CellTexture sheet_;
    FontIconSet icons_;
};
