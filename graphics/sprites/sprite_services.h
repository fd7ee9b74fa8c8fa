// The sprite loader's textures from the device: through the texture cache,
// with the loader's mip level count.
#pragma once

#include "graphics/sprites/sprite_file.h"

// The texture source the sprite loader uses unless another is put in place.
SpriteTextureSource& DeviceSpriteTextureSource();
