// Existence and size queries of the scenario scripts.
#include "scenario/player/scene_queries.h"

#include <cstring>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "graphics/device/d3d_texture.h"
#include "platform/win/window_display.h"
#include "scenario/layers/scenario_layers.h"
#include "script/lua_script.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

// Answers scripts' existence and size questions by asking the script host, the file and texture
// lookups, the layers and the window, and keeps no state of its own. The existence queries turn
// null names into empty strings before passing them on. The client sizes come from the window
// rectangle in full screen and otherwise from the base screen size.
enum exist_kind : std::int32_t {
    kFileExists = 1,
    kTextureLoaded = 2,
    kPictureLayer = 3,
    kSpriteLayer = 4,
};

constexpr std::uint32_t kSkipPrivateTextures = 1;

// The full-screen window's rectangle, or none while windowed.
bool FullScreenRect(win::Rect* rect) {
    // The window is asked only when not windowed. A failed GetWindowRect also gives false, so
    // callers use the base size and never read an unfilled rectangle.
    return app::windowed_flag() == 0 && win::GetWindowRect(app::main_window(), rect);
}

}  // namespace

bool _is_exist_label(const char* label, const char* script) {
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return false;
    // Null, empty and "*" all select the top frame; the host then receives a null script, and no
    // path is looked up.
    const bool top = script == nullptr || script[0] == '\0' || std::strcmp(script, "*") == 0;
    const std::string path = top ? std::string() : CPathTable::Get(path_category::kScript, script);
    return host->HasScriptLabel(top ? nullptr : path.c_str(), label != nullptr ? label : "");
}

bool _is_exist(const char* name, std::int32_t kind) {
    if (name == nullptr) name = "";
    switch (kind) {
        case kFileExists:
            return FindFile(name, nullptr, nullptr);
        case kTextureLoaded:
            return FindTextureByName(name, kSkipPrivateTextures, gpu::kFmtUnknown) != nullptr;
        case kPictureLayer:
            return FindLayer(name) != nullptr;
        case kSpriteLayer:
            return FindSpriteLayer(name) != nullptr;
        default:
            return false;
    }
}

std::int32_t ClientWidth() {
    win::Rect rect;
    if (FullScreenRect(&rect)) return rect.right - rect.left;
    return app::base_screen_size().width;
}

std::int32_t ClientHeight() {
    win::Rect rect;
    if (FullScreenRect(&rect)) return rect.bottom - rect.top;
    return app::base_screen_size().height;
}

// The difference of the edges leaves out any border: edges at 240 and 1680 give 1440.
std::int32_t VisualWidth() {
    return app::content_rect().right - app::content_rect().left;
}

std::int32_t VisualHeight() {
    return app::content_rect().bottom - app::content_rect().top;
}
