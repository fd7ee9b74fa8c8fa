// The scenario's picture layers: planes that also keep a page texture whose
// contents are copied into the layer's own texture again after a device
// reset. The scenario player gives the layer's further fields their meaning.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/device/d3d_plane.h"
#include "graphics/sprites/layer_command_record.h"

class D3DEffect;
class ISprite;

// One step of a layer's page animation.
struct layer_anime_step_t {
    static constexpr std::int32_t kPage = 0;
    static constexpr std::int32_t kWait = 1;
    static constexpr std::int32_t kNames = 2;

    float elapsed = 0;
    std::int32_t kind = kPage;
    double duration = 0.1;  // seconds
    std::int32_t page = 0;
    double min_wait = 0, max_wait = 0;  // seconds; waits only
    std::vector<std::string> names;     // animations to choose from
    bool operator==(const layer_anime_step_t&) const = default;
};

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

    float home_position[2] = {};
    std::int32_t repeat_x = 1, repeat_y = 1;  // tiles of the picture across the quad
    // 0 plain; 1 a captured screen.
    std::int32_t draw_mode = 0;
    bool colour_fill = false;  // the quad is a colour without a texture
    // The picture (a reference) to copy into the layer's own texture once,
    // before the layer is first drawn; null when there is none.
    D3DTexture* private_copy_source = nullptr;
    std::vector<layer_command_t> commands;
    bool moving = false;  // the command list holds a move

    // What the layer commands animate besides the plane's own fields.
    float base_scale[2] = {1, 1};  // a scale command's target is relative to it
    std::int32_t blend_parameter = 0;
    float tween_values[2] = {};
    float shake[2] = {};     // amplitude, pixels
    double shake_clock = 0;  // seconds since the last shake step
    // 2 or more draws the layer as blocks of this many design pixels.
    std::int32_t mosaic = 0;
    // Positive asks the scene drawing to rebuild the quad with a second set
    // of texture coordinates for the rule picture; -1 once it has.
    std::int32_t rule_vertex_request = 0;
    // A stand figure's position index and the layout scale it was placed at.
    std::int32_t stand_slot = 0;
    double stand_layout_scale = 1.0;

    // Page animations: named step lists, and the one playing.
    std::map<std::string, std::vector<layer_anime_step_t>> animations;
    std::string anime_name;
    std::vector<layer_anime_step_t> anime_steps;
    std::int32_t anime_step = -1;  // the step applied last; -1 before the first
    double anime_clock = 0;        // seconds
    std::int32_t anime_page = -1;  // the page applied last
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

// An object that a picture slot owns and destroys on release; the scenario
// player derives the objects it hands to a slot from this.
class PictureSlotObject {
public:
    virtual ~PictureSlotObject() = default;
};

// The plain values of a picture slot. The scenario player gives them their
// meaning; a reset copies them from the process-wide defaults.
struct PictureSlotValues {
    std::vector<std::int32_t> words;
    double scaled = 0;  // the defaults' base value x 1.1 after a reset
};

// What a picture slot's reset returns it to; the scenario player fills it.
struct PictureSlotDefaults {
    PictureSlotValues values;
    double base = 0;  // a reset sets `scaled` to this x 1.1
};
PictureSlotDefaults& picture_slot_defaults();
void reset_picture_slot_defaults_for_testing();

// The scenario's picture slot: its texts, the picture's texture and plane and
// the objects it owns. Reset clears the texts and values; release drops the
// resources. A slot owns one reference of its texture and of its plane.
struct PictureSlot {
    PictureSlot() = default;
    PictureSlot(const PictureSlot&) = delete;
    PictureSlot& operator=(const PictureSlot&) = delete;
    // Releases what is still held.
    ~PictureSlot();

    // Empties the three texts and the text list and takes the values from the
    // process-wide defaults; the texture, plane and objects are kept.
    void Reset();
    // Drops the texture and plane references and destroys the owned objects;
    // a second release does nothing.
    void Release();

    std::array<std::string, 3> texts;
    std::vector<std::string> text_list;
    D3DTexture* texture = nullptr;  // one reference, or null
    D3DPlane* plane = nullptr;      // one reference, or null
    std::vector<std::unique_ptr<PictureSlotObject>> objects;
    PictureSlotValues values;
};
