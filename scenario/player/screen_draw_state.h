// Device states the scenario's screen drawing shares.
#pragma once

namespace gpu {
class Device;
}

// Texture stage 0 modulates texture and vertex colour, for colour and alpha.
void SetModulatingStage(gpu::Device& device);

// The device state the title and the staff roll draw their screen quads
// with: pictures filtered by point at scale 1.0 and linearly otherwise,
// blended by their alpha, texture stage 0 modulating texture and vertex
// colour for colour and alpha.
void SetScreenDrawState(gpu::Device& device);
