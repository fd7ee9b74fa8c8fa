/*
 * Fills scenario layers' textures again after a device reset and manages the counted resources
 * that layers, entries and picture slots hold. Each CLayer adds itself to one list; the
 * device-loss callback walks that list and copies each page texture into its layer's own texture.
 * The list is changed and walked under D3DLock.
 */
#include "graphics/sprites/layer.h"

#include <algorithm>
#include <list>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_effect.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/sprite_player.h"
#include "platform/gpu/resource.h"

namespace {

std::list<CLayer*>& Layers() {
    static std::list<CLayer*> layers;
    return layers;
}

}  // namespace

CLayer::CLayer() {
    std::lock_guard lock(D3DLock);
    if (Layers().empty()) {
        // The destructor leaves the callback registered, so the list can become empty and fill
        // again with it still in place. Removing it first keeps it registered once.
        UnregisterDeviceLostCallback(UploadLayerPages, nullptr);
        RegisterDeviceLostCallback(UploadLayerPages, nullptr);
    }
    Layers().push_back(this);
}

CLayer::~CLayer() {
    std::lock_guard lock(D3DLock);
    SetPageTexture(nullptr);
    if (private_copy_source) private_copy_source->Release();
    Layers().remove(this);
}

void CLayer::SetPageTexture(D3DTexture* page) {
    // The new reference is taken before the old one is dropped, so setting the page already held
    // cannot destroy it in between.
    if (page) page->AddRef();
    if (page_texture) page_texture->Release();
    page_texture = page;
}

bool CLayer::UploadPage() {
    page_upload_failed = false;
    gpu::Device* device = d3d_app ? d3d_app->device : nullptr;
    if (!device || !page_texture || !texture || !page_texture->texture || !texture->texture) {
        page_upload_failed = true;
        return false;
    }
    if (!page_texture->is_cube()) {
        // UpdateTexture copies only dirty regions. Marking the whole page makes it copy
        // everything, even when the page has not been written since its last upload.
        static_cast<gpu::Texture*>(page_texture->texture.Get())->AddDirtyRect(nullptr);
    }
    if (gpu::Failed(device->UpdateTexture(page_texture->texture.Get(), texture->texture.Get()))) {
        page_upload_failed = true;
        return false;
    }
    return true;
}

void UploadLayerPages(int phase, int, void*) {
    if (phase != 1) return;
    std::lock_guard lock(D3DLock);
    for (CLayer* layer : Layers()) {
        if (layer->page_texture) layer->UploadPage();
    }
}

LayerEntry::LayerEntry(std::int32_t entry_number, const std::string& entry_name, CLayer* owner,
                       std::int32_t entry_value)
    : number(entry_number), value(entry_value), name(entry_name), layer(owner) {}

LayerEntry::~LayerEntry() {
    if (effect) effect->Release();
    if (texture) texture->Release();
}

void LayerEntry::ReleaseResources() {
    // Each pointer is cleared after its release, so neither a second call nor the destructor
    // releases it twice.
    if (plane) plane->Release();
    plane = nullptr;
    sprite.reset();
    if (effect) effect->Release();
    effect = nullptr;
    if (texture) texture->Release();
    texture = nullptr;
}

PictureSlotDefaults& picture_slot_defaults() {
    static PictureSlotDefaults defaults;
    return defaults;
}

void reset_picture_slot_defaults_for_testing() {
    picture_slot_defaults() = {};
}

PictureSlot::~PictureSlot() {
    Release();
}

void PictureSlot::Reset() {
    for (std::string& text : texts) text.clear();
    text_list.clear();
    const PictureSlotDefaults& defaults = picture_slot_defaults();
    values = defaults.values;
    // Set after the copy, which would otherwise overwrite it: a base of 10 gives 11.
    values.scaled = defaults.base * 1.1;
}

void PictureSlot::Release() {
    if (texture) texture->Release();
    texture = nullptr;
    if (plane) plane->Release();
    plane = nullptr;
    objects.clear();
}
