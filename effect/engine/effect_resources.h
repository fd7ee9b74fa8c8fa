// What every effect leans on to load its pictures and models: effect
// textures and models by bare name, the texture format a picture loads in,
// the list of counted references an effect holds, and the random services of
// the effects (all from the one program-wide engine, in the order called).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/device/d3d_texture.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

class D3DObject;

// The textures and models an effect holds, one counted reference each.
struct SEffectResources {
    SEffectResources() = default;
    SEffectResources(const SEffectResources&) = delete;
    SEffectResources& operator=(const SEffectResources&) = delete;
    ~SEffectResources() { Clear(); }

    // Every entry loses its reference (destroyed at the last); both lists
    // are emptied.
    void Clear();

    std::vector<D3DTexture*> textures;
    std::vector<D3DObject*> objects;
};

// Drops one held model reference and clears the pointer (null is skipped).
void ReleaseD3DObject(D3DObject*& object);

// An effect texture by bare name (resource category 19; a name starting with
// a backslash or with ':' as its second character is a path already): the
// cached texture of that path with one more reference, else a fresh load at
// the field reduction. False, and `out` left null, when nothing loads.
bool GetEffectTexture(gpu::Ref<D3DTexture>& out, const char* name);

// An effect model: with a key, a loaded model of that key with one more
// reference; else the name in category 24, or 25 when no such file exists,
// loaded at the field reduction and, with a key, given that key. False, and
// `out` left null, when nothing loads.
bool GetEffectObject(D3DObject*& out, const char* name, const char* key);

// The format to load a picture in, from its own format (read from the first
// 2048 bytes; 0 when that fails) and the device's back-buffer format.
gpu::Format ChooseTextureFormat(const char* path);
// The mapping alone.
gpu::Format ChooseTextureFormatFor(gpu::Format picture, gpu::Format back_buffer);

// A uniform double in [0, 1).
double RandomUnit();
// A unit vector from two angles a = 2 pi r1, b = 2 pi r2 (r1 drawn first,
// each a single-precision draw in [0, 1)): (cos b cos a, sin a, sin b cos a).
void RandomDirection(float out[3]);
// The same vector for elevation a and azimuth b (radians).
void DirectionFromAngles(float a, float b, float out[3]);
