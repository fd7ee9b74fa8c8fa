// The frame's drawing of the message windows over the scene: each window's
// background picture plane ("MsgBack.png" unless the window names its own),
// its frame sprite, the speaker's face, the button bar, and the shadow, mask
// and word planes of its text, the window that is not current first and
// dimmed. Main thread.
#pragma once

// Both message windows keep their pages shown (system flag 19): a page
// ending in one window leaves the other's lines up.
bool TwoWindowMode();

// Draws both windows with their speakers' faces; a showing window's page
// goes to the backlog's pending record.
void DrawMessageWindows();
