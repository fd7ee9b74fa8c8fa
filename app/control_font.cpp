// Control fonts.
#include "app/control_font.h"

#include <cmath>

#include "core/dpi.h"

namespace app {

bool ControlFont::Set(win::Hwnd control, const char* face, int height) {
    // Released before the window check, so a failed Set leaves no font held.
    Release();
    if (!win::IsWindow(control)) return false;
    font_ = std::make_unique<win::FontDesc>();
    font_->face = face;
    font_->height = static_cast<int>(std::lround(height * window_dpi_scale(control).y));
    control_ = control;
    // The control gets the address of font_, so the description must live until Release has taken
    // it off.
    win::SendMessage(control, win::kWmSetFont, reinterpret_cast<win::WParam>(font_.get()), 1);
    return true;
}

void ControlFont::Release() {
    // A font that someone else has set since then is left in place.
    if (control_ != nullptr && win::IsWindow(control_) &&
        win::SendMessage(control_, win::kWmGetFont, 0, 0) ==
            reinterpret_cast<win::LResult>(font_.get()))
        win::SendMessage(control_, win::kWmSetFont, 0, 0);
    control_ = nullptr;
    font_.reset();
}

}  // namespace app
