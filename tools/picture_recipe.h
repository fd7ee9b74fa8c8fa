// Picture recipes: the plain text description (see tools/recipe_lines.h)
// the picture tool draws. Commands, in drawing order:
//   size <width> <height>                     first; a transparent canvas of
//                                             1 to 4096 pixels a side
//   origin <x> <y>                            offset added to the positions of
//                                             the commands that follow
//   fill <colour>                             every pixel becomes the colour
//   copy <x> <y> <width> <height> <to x> <to y>
//                                             copies pixels drawn so far, as
//                                             they are (the origin moves both)
//   box <x> <y> <width> <height> <colour>
//   frame <x> <y> <width> <height> <thickness> <colour>
//   gradient <x> <y> <width> <height> horizontal|vertical <from> <to>
//   circle <cx> <cy> <radius> <colour>
//   ring <cx> <cy> <radius> <thickness> <colour>
//   polygon <colour> <x>,<y> <x>,<y> <x>,<y> ...
//   outline <thickness> <colour> <x>,<y> <x>,<y> ...
//                                             the closed path through the
//                                             points; two points are a line
// Colours are "#rrggbb" or "#rrggbbaa" (alpha 255 when left out). Box,
// frame and gradient take whole pixels; the positions and sizes of the
// other shapes may have fractions. Positions lie within -65536 to 65536.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/picture_canvas.h"

namespace tools {

// The drawn picture, or nothing with `error` naming the first bad line.
std::optional<PictureCanvas> DrawPictureRecipe(std::string_view text, std::string& error);

}  // namespace tools
