// A font given to one control, scaled by the DPI of the control's monitor,
// and taken off again.
#pragma once

#include <memory>

#include "platform/ui/dialog.h"

namespace app {

// The face of the default gothic preset the editors use.
inline constexpr const char* kGothicFace = "ＭＳ ゴシック";

class ControlFont {
public:
    ControlFont() = default;
    ~ControlFont() { Release(); }
    ControlFont(const ControlFont&) = delete;
    ControlFont& operator=(const ControlFont&) = delete;

    // Takes the old font off the control served before, then gives `control`
    // the face at `height` pixels times the vertical DPI scale of its monitor.
    // False when `control` is not a window.
    bool Set(win::Hwnd control, const char* face, int height);
    // Takes the font off its control and forgets it.
    void Release();

private:
    win::Hwnd control_ = nullptr;
    std::unique_ptr<win::FontDesc> font_;
};

}  // namespace app
