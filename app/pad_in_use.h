// Whether the input start-up found a pad from the "PadEnable" and
// "PadState" settings: set once at start-up, read by the camp's
// configuration menu to decide whether the key configuration first asks
// for the device.
#pragma once

namespace app {

bool pad_in_use();
void set_pad_in_use(bool in_use);

}  // namespace app
