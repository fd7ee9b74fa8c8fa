// What the scenario scripts ask of the scene and the window: whether labels,
// files, textures and layers exist, and the sizes of the window's client
// area and of the picture inside it. Main thread only.
#pragma once

#include <cstdint>

// Whether `script` (a name of the script category; the top call frame's
// script when empty or "*") has `label`; false without a script host.
bool _is_exist_label(const char* label, const char* script);

// Kind 1: a file of that path exists; 2: a shared texture of that file is
// loaded; 3: a picture layer of that name exists; 4: a sprite layer does.
// Any other kind: false.
bool _is_exist(const char* name, std::int32_t kind);

// The main window's client area in pixels: the base screen size while
// windowed; in full screen the frameless window over its monitor.
std::int32_t ClientWidth();
std::int32_t ClientHeight();

// The rectangle the 1280 x 720 picture is drawn into, in pixels.
std::int32_t VisualWidth();
std::int32_t VisualHeight();
