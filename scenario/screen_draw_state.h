// The device state the title and the staff roll draw their screen quads
// with: pictures filtered by point at scale 1.0 and linearly otherwise,
// blended by their alpha, texture stage 0 modulating texture and vertex
// colour for colour and alpha.
#pragma once

namespace gpu {
class Device;
}

void SetScreenDrawState(gpu::Device& device);
