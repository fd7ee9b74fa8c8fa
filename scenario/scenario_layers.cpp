// The scenario layer list.
#include "scenario/scenario_layers.h"

#include <algorithm>
#include <string_view>

#include "graphics/d3d_effect.h"
#include "graphics/d3d_texture.h"
#include "graphics/layer.h"
#include "platform/win/code_page.h"
#include "scenario/message_window.h"

namespace {

constexpr std::int32_t kSpriteKind = 2;
constexpr std::int32_t kSpritePriority = 110;

// Changes only A to Z, whatever the locale; all other bytes, those of double-byte characters
// included, come back unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` begins with `prefix` without regard to the case of
// single-byte letters; double-byte characters compare as they are.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Both bytes of a double-byte character must match exactly, because the second can have
        // the value of a letter: folding case would make 83 41 and 83 61, two different
        // characters, equal. A lead byte at the very end of the prefix is compared alone.
        if (win::IsLeadByte932(static_cast<unsigned char>(prefix[i])) && i + 1 < prefix.size()) {
            if (text[i] != prefix[i] || text[i + 1] != prefix[i + 1]) return false;
            ++i;
        } else if (Lower(text[i]) != Lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool SameName(std::string_view a, std::string_view b) {
    // With equal lengths a matching prefix is the whole name.
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

std::list<scenario_layer_t> g_layers;

}  // namespace

// An entry owns one reference to each of these objects, so erasing it from the list is enough to
// let them go. The sprite is freed by its own smart pointer after this body.
scenario_layer_t::~scenario_layer_t() {
    if (layer != nullptr) layer->Release();
    if (effect != nullptr) effect->Release();
    if (texture != nullptr) texture->Release();
}

std::list<scenario_layer_t>& scenario_layers() {
    return g_layers;
}

// The first match in list order wins. No reference is added for the caller, so the pointer is only
// certain to last while the entry stays in the list.
CLayer* FindLayer(const char* name) {
    if (name == nullptr) return nullptr;
    for (scenario_layer_t& entry : g_layers)
        if (entry.layer != nullptr && SameName(entry.name, name)) return entry.layer;
    return nullptr;
}

CSprite* FindSpriteLayer(const char* name) {
    if (name == nullptr) return nullptr;
    for (scenario_layer_t& entry : g_layers)
        if (entry.sprite && SameName(entry.name, name)) return entry.sprite.get();
    return nullptr;
}

scenario_layer_t* FindLayerEntryByPrefix(const char* prefix) {
    // Null finds nothing, but an empty prefix matches the first entry.
    if (prefix == nullptr) return nullptr;
    for (scenario_layer_t& entry : g_layers)
        if (StartsWithNoCase(entry.name, prefix)) return &entry;
    return nullptr;
}

// Null is not refused: it finds the first entry that has no layer.
scenario_layer_t* FindLayerEntryByLayer(const CLayer* layer) {
    for (scenario_layer_t& entry : g_layers)
        if (entry.layer == layer) return &entry;
    return nullptr;
}

void RemoveLayers(const char* pattern) {
    if (pattern == nullptr) {
        g_layers.clear();
        return;
    }
    const std::string_view whole = pattern;
    // A leading '*' means all but the name after it: "*bg" keeps only entries named "bg", in any
    // letter case. A bare "*" keeps only entries with an empty name.
    const bool all_but = !whole.empty() && whole.front() == '*';
    const std::string_view kept = all_but ? whole.substr(1) : std::string_view();
    g_layers.remove_if([&](const scenario_layer_t& entry) {
        // The pattern is also tried as a plain name, so an entry literally named "*bg" is removed
        // by "*bg".
        if (SameName(entry.name, whole)) return true;
        return all_but && !SameName(entry.name, kept);
    });
}

CSprite* CreateSpriteLayer(const char* name, const char* file) {
    // Copied before RemoveLayers runs, so the name stays valid even if the caller passed a pointer
    // into an entry that is about to go.
    const std::string entry_name = name != nullptr ? name : "";
    const std::string source = file != nullptr ? file : "";
    auto sprite = std::make_unique<CSprite>();
    // A copy shares the data of the sprite it copies; it is looked up
    // before the old entry of the same name goes.
    const CSprite* original =
        !source.empty() && source.front() == '#' ? FindSpriteLayer(source.c_str() + 1) : nullptr;
    // Taken by value for the same reason: replacing "a" with a copy of "#a" destroys the original
    // sprite in the next step. After that `original` may only be tested for null, not followed.
    const std::string data_name =
        original != nullptr && original->data != nullptr ? original->data->name : source;
    RemoveLayers(entry_name.c_str());
    // The old entry is already gone here, so a missing original or a failed load leaves no layer
    // of this name.
    if ((!source.empty() && source.front() == '#' && original == nullptr) ||
        !sprite->Load(data_name, 1))
        return nullptr;
    const auto scale = static_cast<float>(CurrentMessageGeometry().scale);
    sprite->scale_x = scale;
    sprite->scale_y = scale;
    sprite->depth_scale = 1.0f;
    // Sprite files carry no smoothing flag here: every sprite layer filters
    // as an unsmoothed one.
    sprite->texture_filter = 1;
    sprite->name = entry_name;
    // The entry is added only after the load has succeeded, at the end of the list. It owns the
    // sprite; the returned pointer lasts until the entry is removed.
    scenario_layer_t& entry = g_layers.emplace_back();
    entry.kind = kSpriteKind;
    entry.priority = kSpritePriority;
    entry.name = entry_name;
    entry.sprite = std::move(sprite);
    return entry.sprite.get();
}
