// The scenario's layer list: every background, picture, colour fill,
// captured screen and sprite the scenario shows besides the message windows,
// as named entries in order of creation. Names are compared without regard
// to case, and a name is unique after each creation. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "graphics/sprites/layer_command_record.h"
#include "graphics/sprites/scenario_sprite.h"
#include "platform/gpu/types.h"

class CLayer;
class D3DEffect;
class D3DTexture;

struct scenario_layer_t {
    scenario_layer_t() = default;
    scenario_layer_t(const scenario_layer_t&) = delete;
    scenario_layer_t& operator=(const scenario_layer_t&) = delete;
    // Drops the layer, effect and texture references and destroys the sprite.
    ~scenario_layer_t();

    std::int32_t kind = 0;  // 0 pictures, colours and captures; 1 stand figures; 2 sprites
    std::int32_t priority = 0;
    std::string name;
    CLayer* layer = nullptr;  // one reference, or null
    std::unique_ptr<CSprite> sprite;
    // A non-zero low byte keeps the entry's commands out of the save
    // snapshot's test for a calm scene.
    std::int32_t calm_test_exclusion = 0;
    // The rule transition: the rule picture (null: none), the shader that
    // blends by it with its technique (null: a hard edge or a mask), and the
    // transition time, which the shader takes as "Smooth" (below 0 the rule
    // only masks the picture).
    D3DEffect* effect = nullptr;    // one reference, or null
    D3DTexture* texture = nullptr;  // one reference, or null
    std::string technique;
    float smooth = 0;
};

// Oldest first; entries keep their addresses until removed.
std::list<scenario_layer_t>& scenario_layers();

// The first entry with a layer (a sprite) named `name`.
CLayer* FindLayer(const char* name);
CSprite* FindSpriteLayer(const char* name);
// The first entry named `name`.
scenario_layer_t* FindLayerEntry(const char* name);
// The first entry whose name begins with `prefix`.
scenario_layer_t* FindLayerEntryByPrefix(const char* prefix);
scenario_layer_t* FindLayerEntryByLayer(const CLayer* layer);

// Null removes every entry; a name removes its entries; "*" and a name
// removes every entry but those of that name (and those named the whole
// pattern).
void RemoveLayers(const char* pattern);

// A sprite entry (kind 2, priority 110) playing the sprite file `file`, or a
// copy of the sprite entry named by the rest of a `file` beginning with "#";
// at the layout scale. Null, and no entry, when it does not load.
CSprite* CreateSpriteLayer(const char* name, const char* file);

// A quad of width x height design pixels (scaled by the layout scale) filled
// with `colour` (ARGB), at the content rectangle's top-left corner.
gpu::Hresult CreateColourLayer(const char* name, std::uint32_t colour, std::int32_t priority,
                               std::uint32_t width, std::uint32_t height);
// A picture (resource category of pictures) or, for a `file` beginning with
// "#", a copy of the layer named by the rest (E_FAIL when there is none),
// with its top-left corner at the content rectangle's. Repeat counts above 1
// tile the picture; kind 1 (stand figures) is not scaled. A private copy gets
// a texture of its own that the scene drawing fills from the shared picture
// before the layer is first drawn. A null name is "BG".
gpu::Hresult LoadPictureLayer(std::int32_t kind, const char* name, const char* file,
                              std::int32_t priority, std::int32_t repeat_x, std::int32_t repeat_y,
                              bool private_copy);
// A copy of the back buffer (null source) or of the texture of the layer
// named `source`, `scale` times its size, centred on the content rectangle.
// S_FALSE, and no entry, when the source layer does not exist. A null name
// is "BG".
gpu::Hresult CaptureLayer(const char* name, const char* source, std::int32_t priority,
                          double scale);
// Stretches the whole back buffer over the layer's texture.
gpu::Hresult CopyBackBufferToLayer(CLayer* layer);

// Mode 0 replaces the layer's commands, 1 puts them in front, 2 after; the
// given list is left empty. The layer's moving flag tells whether its list
// now holds a move.
void SetLayerCommands(CLayer* layer, std::vector<layer_command_t>& commands, std::int32_t mode);
