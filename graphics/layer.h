// The scenario's picture layers: planes that also keep a page texture whose
// contents are copied into the layer's own texture again after a device
// reset. The scenario player gives the layer's further fields their meaning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/d3d_plane.h"

class D3DEffect;
class ISprite;

class CLayer : public D3DPlane {
public:
    CLayer();
    ~CLayer() override;

    // The page texture (a reference, or null) and whether its last upload
    // after a device reset failed.
    D3DTexture* page_texture = nullptr;
    bool page_upload_failed = false;

    // Replaces the page texture (takes a reference).
    void SetPageTexture(D3DTexture* texture);
    // Copies the page texture into the layer's texture; false (and the
    // failure byte set) when either is missing or the copy fails.
    bool UploadPage();
};

// The device-loss callback that re-uploads every layer's page after a reset
// (phase 1); phase 0 does nothing. Registered when the first layer is made.
void UploadLayerPages(int phase, int success, void* data);

// One entry of a scenario layer: what the scenario player shows under a
// number, with the plane, sprite, effect and texture it holds.
struct LayerEntry {
    LayerEntry(std::int32_t number, const std::string& name, CLayer* layer, std::int32_t value);
    LayerEntry(const LayerEntry&) = delete;
    LayerEntry& operator=(const LayerEntry&) = delete;
    // Drops the effect and texture references.
    ~LayerEntry();
    // Drops the plane, destroys the sprite and drops the effect and texture.
    void ReleaseResources();

    std::int32_t number = 0;
    std::int32_t value = 0;
    std::string name;
    CLayer* layer = nullptr;
    D3DPlane* plane = nullptr;        // one reference, or null
    std::unique_ptr<ISprite> sprite;  // owned, or null
    D3DEffect* effect = nullptr;      // one reference, or null
    D3DTexture* texture = nullptr;    // one reference, or null
};
