// The page-wait mark that tells the player a page is complete: the sprite
// "dibo", which also shows the text mode (standard, auto or skip) with begin
// and end animations. Main thread only.
#pragma once

#include <cstdint>

class ISprite;

// Bit 1 (value 2): the mark is visible; 3 when the sprite is (re)made.
std::int32_t& page_wait_flags();
// The sprite, or null.
ISprite* page_wait_sprite();

// Sets the flags to 3 and, when the mark is shown as a sprite and "dibo"
// exists, makes the sprite anew at the current window's mark point; true
// when it was made.
bool CreatePageWaitSprite();
void DestroyPageWaitSprite();
void SetPageWaitMarkVisible(bool visible);
// Where the mark goes this frame: the current window's mark point, or after
// the last character when the enter-cursor settings follow the text and no
// skip is asked (a sprite's anchor a little lower).
struct page_wait_point_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const page_wait_point_t&) const = default;
};
page_wait_point_t PageWaitMarkPoint(bool with_sprite);

// Once per drawn frame: makes or drops the sprite as the enter-cursor
// settings say and places it; without a sprite the visible mark is the
// text mark drawn over the screen.
void DrawPageWaitMark();

// Shows the mode on a visible sprite: the begin animation of auto or skip
// when either is on, else the end animation and then "STANDARD".
void UpdateModeIndicator();
void ShowAutoSkipBegin();
void ShowAutoSkipEnd();

// Drops the sprite and asks again whether "dibo" exists (tests).
void reset_page_wait_mark_for_testing();
