// The scenario layer list.
#include "scenario/layers/scenario_layers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_effect.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/layer.h"
#include "platform/gpu/resource.h"
#include "platform/win/code_page.h"
#include "scenario/messages/message_window.h"
#include "vlib/path_table.h"

namespace {

// Keeps the list of scenario layers and makes, finds and removes its entries. An entry made here
// holds either a plane layer, owned through a reference count, or a sprite. The creating functions
// follow one pattern: look up whatever they copy from, remove the entries of the same name, build
// the new layer under a local owner, and append it only once the steps that can fail have
// succeeded. A failed creation therefore leaves the old layer gone and none in its place. Names
// compare without regard to case.
constexpr std::int32_t kSpriteKind = 2;
constexpr std::int32_t kSpritePriority = 110;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` begins with `prefix` without regard to the case of
// single-byte letters; double-byte characters compare as they are.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The second byte of a double-byte character can lie in the range of A to Z, so the pair
        // is compared raw: 0x83 0x41 and 0x83 0x61 are different characters, but lowering the
        // second byte would make them equal. A lead byte that ends the prefix has no partner and
        // is compared alone. The size check above also keeps text[i + 1] in range.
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
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// A list, so that pointers to entries handed out by the find functions stay valid while other
// entries are added or removed.
std::list<scenario_layer_t> g_layers;

constexpr std::int32_t kMoveKind = 2;
constexpr std::int32_t kMoveByKind = 3;

// Field order and sizes must match the format D3DPlane::kFvfTex1, which BuildLayerQuad passes
// along with the array; a change to one needs a change to the other.
struct quad_vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

// A w x h quad with texture coordinates running to (u, v), far edges at
// -0.5 as screen quads are.
gpu::Hresult BuildLayerQuad(CLayer& layer, float w, float h, std::uint32_t colour, float u,
                            float v) {
    // In triangle-strip order: top left, top right, bottom left, bottom right. A width of 100 runs
    // from -0.5 to 99.5, the half-pixel shift with which Direct3D 9 lines texels up with pixels;
    // an rhw of 1 goes with positions that are already screen coordinates.
    const quad_vertex_t quad[4] = {
        {-0.5f, -0.5f, 0.1f, 1, colour, 0, 0},
        {w - 0.5f, -0.5f, 0.1f, 1, colour, u, 0},
        {-0.5f, h - 0.5f, 0.1f, 1, colour, 0, v},
        {w - 0.5f, h - 0.5f, 0.1f, 1, colour, u, v},
    };
    return layer.CreateVB(gpu::PrimitiveType::kTriangleStrip, D3DPlane::kFvfTex1, quad, 4, 0,
                          gpu::Pool::kSystemMem);
}

// Owns a new layer until it is handed to an entry.
struct layer_holder_t {
    // An early return in a creating function releases the half-built layer through the destructor,
    // while Take leaves null behind, so that after a successful append the destructor does
    // nothing.
    CLayer* layer = new CLayer();
    layer_holder_t() = default;
    layer_holder_t(const layer_holder_t&) = delete;
    layer_holder_t& operator=(const layer_holder_t&) = delete;
    ~layer_holder_t() {
        if (layer != nullptr) layer->Release();
    }
    CLayer* Take() { return std::exchange(layer, nullptr); }
};

void AppendLayerEntry(std::int32_t kind, std::int32_t priority, const std::string& name,
                      layer_holder_t& holder) {
    CLayer* layer = holder.Take();
    layer->SetName(name.c_str());
    scenario_layer_t& entry = g_layers.emplace_back();
    entry.kind = kind;
    entry.priority = priority;
    entry.name = name;
    entry.layer = layer;
}

// Copies what a "#" picture source shares with the layer it copies.
gpu::Hresult CopyLayer(CLayer& layer, const CLayer& other) {
    // The texture is shared rather than duplicated, so a change to its pixels shows in both
    // layers. The copy takes a reference of its own and may outlive the layer it came from.
    if (other.texture != nullptr) {
        other.texture->AddRef();
        layer.texture = other.texture;
        layer.flags |= D3DPlane::kHasTexture;
    }
    layer.width = other.width;
    layer.height = other.height;
    std::copy(std::begin(other.pivot), std::end(other.pivot), layer.pivot);
    std::copy(std::begin(other.position), std::end(other.position), layer.position);
    std::copy(std::begin(other.scale), std::end(other.scale), layer.scale);
    std::copy(std::begin(other.home_position), std::end(other.home_position), layer.home_position);
    layer.rotation = other.rotation;
    layer.colour = other.colour;
    layer.source_blend = other.source_blend;
    layer.destination_blend = other.destination_blend;
    // The copy gets its own list of commands, as they stand at this moment; later changes to the
    // source's list do not reach it.
    layer.commands = other.commands;
    layer.moving = other.moving;
    layer.repeat_x = other.repeat_x;
    layer.repeat_y = other.repeat_y;
    if (other.vertices.empty()) return gpu::kOk;
    return layer.CreateVB(other.primitive_type, other.fvf, other.vertices.data(),
                          other.vertex_count, 0, gpu::Pool::kSystemMem);
}

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

gpu::Hresult BackBuffer(gpu::Ref<gpu::Surface>* out) {
    gpu::Device* device = Device();
    if (device == nullptr) return gpu::kErrFail;
    return device->GetBackBuffer(0, 0, 0, out->Put());
}

gpu::Hresult TextureLevel(D3DTexture* texture, gpu::Ref<gpu::Surface>* out) {
    auto* device_texture =
        texture != nullptr ? static_cast<gpu::Texture*>(texture->texture.Get()) : nullptr;
    if (device_texture == nullptr) return gpu::kErrFail;
    return device_texture->GetSurfaceLevel(0, out->Put());
}

// Stretches `source` over the part of the layer's texture its content
// covers.
gpu::Hresult StretchIntoLayer(gpu::Surface* source, CLayer& layer, gpu::TextureFilter filter) {
    gpu::Ref<gpu::Surface> level;
    gpu::Hresult hr = TextureLevel(layer.texture, &level);
    if (gpu::Failed(hr)) return hr;
    // Only the content area is filled. With content of 800 x 600 in a texture of 1024 x 1024, the
    // source is scaled to 800 x 600 and the rest of the texture is not written.
    const gpu::Rect destination{0, 0, static_cast<std::int32_t>(layer.texture->content_width),
                                static_cast<std::int32_t>(layer.texture->content_height)};
    return Device()->StretchRect(source, nullptr, level.Get(), &destination, filter);
}

}  // namespace

scenario_layer_t::~scenario_layer_t() {
    // Each pointer stands for one reference held by the entry, so code that sets one must hand
    // over a reference and release the former one, as trans does. A sprite is freed by its own
    // smart pointer.
    if (layer != nullptr) layer->Release();
    if (effect != nullptr) effect->Release();
    if (texture != nullptr) texture->Release();
}

std::list<scenario_layer_t>& scenario_layers() {
    return g_layers;
}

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

scenario_layer_t* FindLayerEntry(const char* name) {
    if (name == nullptr) return nullptr;
    for (scenario_layer_t& entry : g_layers)
        if (SameName(entry.name, name)) return &entry;
    return nullptr;
}

scenario_layer_t* FindLayerEntryByPrefix(const char* prefix) {
    if (prefix == nullptr) return nullptr;
    // List order decides among several matches: with "BG2" listed before "BG", the prefix "bg"
    // gives "BG2". An empty prefix matches the first entry.
    for (scenario_layer_t& entry : g_layers)
        if (StartsWithNoCase(entry.name, prefix)) return &entry;
    return nullptr;
}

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
    // A view of the caller's characters, read during the whole removal, so the pattern must not
    // point into the name of an entry that goes. The creating functions pass a copy of the name.
    const std::string_view whole = pattern;
    // "*BG" keeps only the entries named "BG", in either letter case. Without a star only a whole
    // name matches, so "BG" does not remove "BG2".
    const bool all_but = !whole.empty() && whole.front() == '*';
    const std::string_view kept = all_but ? whole.substr(1) : std::string_view();
    g_layers.remove_if([&](const scenario_layer_t& entry) {
        if (SameName(entry.name, whole)) return true;
        return all_but && !SameName(entry.name, kept);
    });
}

CSprite* CreateSpriteLayer(const char* name, const char* file) {
    const std::string entry_name = name != nullptr ? name : "";
    const std::string source = file != nullptr ? file : "";
    auto sprite = std::make_unique<CSprite>();
    // A copy shares the data of the sprite it copies; it is looked up
    // before the old entry of the same name goes.
    const CSprite* original =
        !source.empty() && source.front() == '#' ? FindSpriteLayer(source.c_str() + 1) : nullptr;
    // Taken as a string of its own now, because RemoveLayers below destroys the original when a
    // sprite is copied over itself.
    const std::string data_name =
        original != nullptr && original->data != nullptr ? original->data->name : source;
    RemoveLayers(entry_name.c_str());
    // A "#" source that names no sprite fails here, after the removal, just like a file that does
    // not load: the name then has no entry.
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
    scenario_layer_t& entry = g_layers.emplace_back();
    entry.kind = kSpriteKind;
    entry.priority = kSpritePriority;
    entry.name = entry_name;
    entry.sprite = std::move(sprite);
    // The entry owns the sprite; the pointer holds only until the entry is removed, for instance
    // by a new sprite of the same name.
    return entry.sprite.get();
}

gpu::Hresult CreateColourLayer(const char* name, std::uint32_t colour, std::int32_t priority,
                               std::uint32_t width, std::uint32_t height) {
    const std::string entry_name = name != nullptr ? name : "";
    RemoveLayers(entry_name.c_str());
    const message_geometry_t geometry = CurrentMessageGeometry();
    const auto w = static_cast<float>(width * geometry.scale);
    const auto h = static_cast<float>(height * geometry.scale);
    layer_holder_t holder;
    CLayer& layer = *holder.layer;
    layer.colour = colour;
    layer.colour_fill = true;
    layer.position[0] = static_cast<float>(geometry.left);
    layer.position[1] = static_cast<float>(geometry.top);
    const gpu::Hresult hr = BuildLayerQuad(layer, w, h, colour, 0, 0);
    if (gpu::Failed(hr)) return hr;
    layer.width = static_cast<std::int32_t>(w);
    layer.height = static_cast<std::int32_t>(h);
    AppendLayerEntry(/*kind=*/0, priority, entry_name, holder);
    return gpu::kOk;
}

gpu::Hresult LoadPictureLayer(std::int32_t kind, const char* name, const char* file,
                              std::int32_t priority, std::int32_t repeat_x, std::int32_t repeat_y,
                              bool private_copy) {
    const std::string entry_name = name != nullptr ? name : "BG";
    const std::string source = file != nullptr ? file : "";
    layer_holder_t holder;
    CLayer& layer = *holder.layer;
    if (!source.empty() && source.front() == '#') {
        // The copied layer is found before the old entry of the new name
        // goes, so that a layer can be copied over itself.
        CLayer* other = FindLayer(source.c_str() + 1);
        if (other == nullptr) {
            RemoveLayers(entry_name.c_str());
            return gpu::kErrFail;
        }
        const gpu::Hresult hr = CopyLayer(layer, *other);
        RemoveLayers(entry_name.c_str());
        if (gpu::Failed(hr)) return hr;
        AppendLayerEntry(kind, priority, entry_name, holder);
        return gpu::kOk;
    }
    RemoveLayers(entry_name.c_str());
    const std::string path = CPathTable::Get(path_category::kPicture, source.c_str());
    // Starts as a failure, so that the plain load below serves both when no private copy is asked
    // for and when making one fails.
    gpu::Hresult hr = gpu::kErrFail;
    if (private_copy) {
        D3DTexture* shared = nullptr;
        hr = GetTextureByName(path.c_str(), &shared, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged);
        if (gpu::Succeeded(hr)) {
            // The private texture takes the size and format of the shared one, but no pixels are
            // copied here. On success private_copy_source takes over the reference to the shared
            // texture; on failure it has to be released at once.
            hr = layer.CreateTexture(shared->content_width, shared->content_height, 0,
                                     shared->format, /*adopt_size=*/true);
            if (gpu::Succeeded(hr)) {
                layer.texture->SetName((shared->name + "(Tmp)").c_str());
                layer.private_copy_source = shared;
            } else {
                shared->Release();
            }
        }
    }
    if (gpu::Failed(hr))
        hr = layer.LoadTexture(path.c_str(), 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged);
    if (gpu::Failed(hr)) return hr;

    const D3DTexture& texture = *layer.texture;
    // Layers of kind 1 keep the picture's own pixel size; the others are scaled with the message
    // geometry.
    const double scale = kind == 1 ? 1.0 : CurrentMessageGeometry().scale;
    const message_geometry_t geometry = CurrentMessageGeometry();
    const auto w = static_cast<float>(texture.content_width * scale);
    const auto h = static_cast<float>(texture.content_height * scale);
    // Half of one tile, even when the picture repeats: a 400 x 300 picture at scale 1 gets the
    // pivot (200, 150) and, with the window's left and top at 0, the same position.
    layer.pivot[0] = w / 2;
    layer.pivot[1] = h / 2;
    layer.position[0] = layer.home_position[0] = static_cast<float>(geometry.left) + w / 2;
    layer.position[1] = layer.home_position[1] = static_cast<float>(geometry.top) + h / 2;
    layer.repeat_x = repeat_x;
    layer.repeat_y = repeat_y;
    // The content's share of the texture, times the repeats: content 800 wide in a texture 1024
    // wide, repeated twice, gives 800 / 1024 * 2 = 1.5625. The test keeps a texture width of 0 out
    // of the division.
    const float u = texture.texture_width != 0 ? static_cast<float>(texture.content_width) /
                                                     static_cast<float>(texture.texture_width) *
                                                     static_cast<float>(repeat_x)
                                               : 0;
    const float v = texture.texture_height != 0 ? static_cast<float>(texture.content_height) /
                                                      static_cast<float>(texture.texture_height) *
                                                      static_cast<float>(repeat_y)
                                                : 0;
    const float quad_w = w * static_cast<float>(repeat_x);
    const float quad_h = h * static_cast<float>(repeat_y);
    hr = BuildLayerQuad(layer, quad_w, quad_h, 0xFFFFFFFF, u, v);
    if (gpu::Failed(hr)) return hr;
    layer.width = static_cast<std::int32_t>(quad_w);
    layer.height = static_cast<std::int32_t>(quad_h);
    AppendLayerEntry(kind, priority, entry_name, holder);
    return gpu::kOk;
}

gpu::Hresult CaptureLayer(const char* name, const char* source, std::int32_t priority,
                          double scale) {
    const std::string entry_name = name != nullptr ? name : "BG";
    // The source is held before the old entry of the name goes, so that a
    // layer can be captured over itself.
    gpu::Ref<gpu::Surface> surface;
    gpu::Hresult hr = gpu::kOk;
    if (source == nullptr) {
        hr = BackBuffer(&surface);
    } else {
        CLayer* other = FindLayer(source);
        if (other == nullptr) {
            RemoveLayers(entry_name.c_str());
            // A missing source gives kFalse, not kErrFail as a missing "#" source does in
            // LoadPictureLayer; the old entry of the name is gone all the same.
            return gpu::kFalse;
        }
        hr = TextureLevel(other->texture, &surface);
    }
    RemoveLayers(entry_name.c_str());
    if (gpu::Failed(hr)) return hr;
    if (surface.Get() == nullptr) return gpu::kErrFail;

    layer_holder_t holder;
    CLayer& layer = *holder.layer;
    const gpu::SurfaceDesc& desc = surface->desc();
    const auto w = static_cast<std::uint32_t>(desc.width * scale);
    const auto h = static_cast<std::uint32_t>(desc.height * scale);
    hr = layer.CreateTexture(w, h, gpu::kUsageRenderTarget, desc.format, /*adopt_size=*/true);
    // At scale 1 each pixel maps onto one pixel, and point filtering copies it unchanged; other
    // scales have to blend neighbouring pixels.
    if (gpu::Succeeded(hr))
        hr = StretchIntoLayer(surface.Get(), layer,
                              scale == 1.0 ? gpu::kTexFPoint : gpu::kTexFLinear);
    if (gpu::Failed(hr)) return hr;

    const message_geometry_t geometry = CurrentMessageGeometry();
    layer.width = static_cast<std::int32_t>(w);
    layer.height = static_cast<std::int32_t>(h);
    layer.pivot[0] = static_cast<float>(w) / 2;
    layer.pivot[1] = static_cast<float>(h) / 2;
    // The middle of the message geometry, brought to a whole pixel: edges at 0 and 1281 give 640.5
    // + 0.5 = 641.
    layer.position[0] = std::trunc((geometry.left + geometry.right) * 0.5 + 0.5);
    layer.position[1] = std::trunc((geometry.top + geometry.bottom) * 0.5 + 0.5);
    layer.home_position[0] = layer.position[0];
    layer.home_position[1] = layer.position[1];
    layer.draw_mode = 1;
    layer.flags |= D3DPlane::kTransformPending;
    AppendLayerEntry(/*kind=*/0, priority, entry_name, holder);
    return gpu::kOk;
}

gpu::Hresult CopyBackBufferToLayer(CLayer* layer) {
    if (layer == nullptr) return gpu::kErrInvalidArg;
    gpu::Ref<gpu::Surface> back;
    const gpu::Hresult hr = BackBuffer(&back);
    if (gpu::Failed(hr)) return hr;
    return StretchIntoLayer(back.Get(), *layer, gpu::kTexFLinear);
}

void SetLayerCommands(CLayer* layer, std::vector<layer_command_t>& commands, std::int32_t mode) {
    if (layer == nullptr) return;
    std::vector<layer_command_t>& list = layer->commands;
    // Modes other than 0 and 1 append. The given list must not be the layer's own, as it is
    // emptied below in each mode.
    if (mode == 0) {
        list = std::move(commands);
    } else {
        const auto at = mode == 1 ? list.begin() : list.end();
        list.insert(at, std::make_move_iterator(commands.begin()),
                    std::make_move_iterator(commands.end()));
    }
    commands.clear();
    // Worked out over the whole list, not just the new commands: replacing may take away the last
    // move, while inserting may leave an older one in place.
    layer->moving = std::any_of(list.begin(), list.end(), [](const layer_command_t& command) {
        return command.kind == kMoveKind || command.kind == kMoveByKind;
    });
}
