// The graphics layer's side of the picture mouse cursor: the cursor sheet
// loaded through the texture layer, the "HW Cursor" plane whose surface
// becomes the device's colour cursor, and the "SW Cursor" texture plane that
// the frame draws last.
#pragma once

namespace vessik::graphic {

// Registers the cursor planes with the shell's cursor (once the device
// exists) and takes them out again (before the device goes).
void register_cursor_graphics();
void unregister_cursor_graphics();

}  // namespace vessik::graphic
