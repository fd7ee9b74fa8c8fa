// The sprite loader's services over the device layer: sprite names in the
// sprite folder, files read whole through the file layer, textures through
// the texture cache with the loader's mip level count, the "MipMap" setting.
// Sounds are registered by the sound layer above.
#pragma once

#include "graphics/sprite_file.h"

SpriteLoaderServices DeviceSpriteLoaderServices();
