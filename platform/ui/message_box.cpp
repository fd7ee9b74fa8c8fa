#include "platform/ui/message_box.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/win/code_page.h"

namespace ui {
namespace {

bool HasDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && std::string(driver) == "offscreen") return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

std::string Utf8(const char* text) {
    return win::ToNarrow(65001, win::ToWide(932, text != nullptr ? text : ""));
}

}  // namespace

int MessageBoxA(const char* text, const char* caption, std::uint32_t type) {
    const bool yes_no = (type & 0xF) == kMbYesNo;
    const int fallback = yes_no ? ((type & kMbDefButton2) != 0 ? kIdNo : kIdYes) : kIdOk;
    if (!HasDisplay()) return fallback;
    const std::string body = Utf8(text);
    const std::string title = Utf8(caption);
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    if (yes_no) {
        const bool no_default = (type & kMbDefButton2) != 0;
        buttons[0] = {no_default ? 0u : SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"};
        buttons[1] = {no_default ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0u, kIdNo, "No"};
        count = 2;
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdOk, "OK"};
        count = 1;
    }
    const SDL_MessageBoxData data{
        SDL_MESSAGEBOX_INFORMATION, nullptr, title.c_str(), body.c_str(), count, buttons, nullptr};
    int answer = fallback;
    if (SDL_ShowMessageBox(&data, &answer) != 0 || answer < 0) return fallback;
    return answer;
}

}  // namespace ui
