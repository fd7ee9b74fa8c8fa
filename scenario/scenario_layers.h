// The scenario's layer list: every background, picture, colour fill,
// captured screen and sprite the scenario shows besides the message windows,
// as named entries in order of creation. Names are compared without regard
// to case, and a name is unique after each creation. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "graphics/scenario_sprite.h"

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
    D3DEffect* effect = nullptr;    // one reference, or null
    D3DTexture* texture = nullptr;  // one reference, or null
};

// Oldest first; entries keep their addresses until removed.
std::list<scenario_layer_t>& scenario_layers();

// The first entry with a layer (a sprite) named `name`.
CLayer* FindLayer(const char* name);
CSprite* FindSpriteLayer(const char* name);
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
