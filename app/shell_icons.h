// The program's icons, drawn by code: 100 the program (32x32), 101 the
// text editors' writing pad (32x32), 102 the small program icon (16x16) that
// the disguises and the notification area show.
#pragma once

#include "platform/ui/dialog.h"

namespace app {

// The picture of icon `id` (100, 101 or 102); empty for another number.
win::IconPicture DrawShellIcon(int id);

// Makes the three pictures known to the window layer; more calls do nothing.
void RegisterShellIcons();

}  // namespace app
