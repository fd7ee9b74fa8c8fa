// The title's gallery: the calls a gallery item makes into its scripts, for
// its picture ("title_cg") and for a part picked in its part menu.
//
// This program shows no gallery visual object of its own (scripts draw the
// gallery's pictures on layers), so there is none to release before a call.
#pragma once

#include <cstdint>

// For a title item that exists: calls, in the script "title_cg", the label
// named by the item's first part, or "normal" when the script has no such
// label. Nothing unless "title_cg" is loaded and has "normal".
void CallVisual(std::int32_t item);
// For the item of the last part menu: calls `label` in the script named by
// its part `part` (from 0). Nothing for a part the item does not have.
void MeCall(std::int32_t part, const char* label);
