// Whether the device's blend states make the order of draws invisible, so
// that effects may regroup their draws by texture without changing a pixel.
#pragma once

#include "platform/gpu/device.h"

// True when each draw adds to what is there (destination factor one, added,
// on colour and alpha) a share that depends on the draw alone, and none
// writes depth or stencil: the sums come out the same in any order. False
// for any other blending, and while blending is off.
bool BlendOrderFree(gpu::Device* device);
