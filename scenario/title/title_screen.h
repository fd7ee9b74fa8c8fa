// The title screen: a process named "Title" that shows the title items,
// lets the player pick one with the mouse, the keys or a pad, and answers a
// pick by calling the item's script label (or "_mecall" for a pick in the
// item sub-menu). While the called script runs the title captures itself as
// the background layer and goes quiet until the script wakes it. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/process.h"
#include "graphics/sprites/title_cursor.h"
#include "scenario/title/title_item.h"

class CBalloon;

struct TitleScreen {
    std::vector<std::unique_ptr<TitleItem>> items;  // later items lie on top
    std::uint32_t kept_count = 0;                   // items that existed at BeginAddTitleItem
    double hover_time = 0;                          // seconds since the hovered item changed
    std::int32_t hovered = -1;
    std::int32_t pressed = -1;        // under the left button when it went down
    std::int32_t shown_pressed = -1;  // last clicked, drawn pressed
    std::int32_t chosen = -1;         // its label is called at the next update
    std::int32_t last_chosen = -1;
    bool left_held = false, right_held = false, exit = false;
    CCursor cursor;
};

class CTitleProcess final : public CProcess {
public:
    CTitleProcess();
    // Closes the balloon and the sub-menu and destroys the title screen.
    ~CTitleProcess() override;
    int Update(double dt) override;
    int Draw() override;
    int Input(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam) override;
};

// Null until InitTitle.
TitleScreen* title_screen();
// The current title process; null when none.
CTitleProcess* title_process();
// The balloon over the hovered item; at most one.
std::unique_ptr<CBalloon>& title_balloon();
void CloseTitleBalloon();
// While set, clicks and keys are ignored until every button is released.
bool& title_input_guard();

// The script functions.
void InitTitle();
void CaptureTitle();
void ExecTitle();
void ExitTitle();
void InitMouse();
void ActiveMouse();
void BeginAddTitleItem();
void EndAddTitleItem();
void ClearTitleItems();

void DrawTitleScreen();
// The topmost item whose hit rectangle holds the point (right and bottom
// edges excluded); -1 when none.
std::int32_t TitleHitTest(win::Point point);
bool IsHoveredItemSelectable();

// Ends the title process and the title screen (tests).
void reset_title_screen_for_testing();
