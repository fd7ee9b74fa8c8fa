// The ground shadow of field objects: one shared, reference-counted shadow
// picture, and the screen-space quad each object draws with it under its
// feet. Main thread only.
#pragma once

class D3DTexture;

namespace ombrel {

class CObject;

// The shared shadow picture, or null (at start: nothing in the game sets it).
D3DTexture* SharedShadowTexture();
// Takes a reference on `texture` (null allowed) and drops the old one.
void SetSharedShadowTexture(D3DTexture* texture);

// Draws the object's shadow: a square of half side shadow radius × scale
// factor × scale x, lying flat at the height shadow lift + 0.2 under the
// object's position plus offset, projected to the screen. Nothing without
// the shared picture, with a zero radius, or when a corner falls outside the
// depth range.
void DrawObjectShadow(const CObject& object);

}  // namespace ombrel
