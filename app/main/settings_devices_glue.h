// The settings pages' view of the devices: the graphics application object's
// capabilities and adapter, the sound layer's driver and the file-data cache.
#pragma once

namespace app {

// Registers the implementation with the settings pages.
void register_settings_devices();

}  // namespace app
