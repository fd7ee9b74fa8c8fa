// The vertical text offset factor of well-known font faces, which the text
// settings and dialogs apply to move a face's glyphs to a common baseline.
#pragma once

// The factor of `face` (narrow, code page 932). With `use_registry`, a 4-byte
// value named by the face in section "v1_font" of the shared "Common" key
// overrides the built-in table, unless it holds a NaN. Faces compare byte for
// byte, case-sensitively; an unknown face gives 0.0.
float font_baseline_adjust(const char* face, bool use_registry);
