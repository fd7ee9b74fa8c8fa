// What the view tests read of a tab control's page: the visible controls of
// the page that stand outside the area the toolkit gives the tab control's
// pages (over its strip of tabs or past its frame).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/toolkit_view.h"
#include "platform/win/window_display.h"

namespace app_testing {

inline std::string Described(const win::Rect& rect) {
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ")-(" +
           std::to_string(rect.right) + ", " + std::to_string(rect.bottom) + ")";
}

// `page`'s visible controls that lie outside `tab`'s page area as shown, as
// "id at (place) outside (area)"; "unknown" alone while the area or a
// control's place cannot be read.
inline std::vector<std::string> ControlsOutsideTabArea(win::Hwnd page, win::Hwnd tab) {
    win::Rect area;
    if (!win::ToolkitTabPageAreaForTesting(tab, &area)) return {"unknown"};
    std::vector<std::string> outside;
    for (win::Hwnd control : win::RecordOf(page).children) {
        const win::WindowRecord record = win::RecordOf(control);
        if (record.dialog || win::IsWindowVisible(control) == 0) continue;
        win::Rect place;
        if (!win::ToolkitControlPlaceForTesting(control, &place)) return {"unknown"};
        if (place.left < area.left || place.top < area.top || place.right > area.right ||
            place.bottom > area.bottom)
            outside.push_back(std::to_string(record.id) + " at " + Described(place) + " outside " +
                              Described(area));
    }
    return outside;
}

}  // namespace app_testing
