// Reference-counted textures with their creation parameters, picture sizes
// and a system-memory backup for device resets; the registry of every live
// texture and the name index that lets a picture be loaded once and shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/device/file_data_cache.h"
#include "platform/gpu/resource.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

struct TexturePage {
    FileData data;
    std::uint32_t size = 0;
    gpu::Rect rect;
};

class D3DTexture {
public:
    // Flags.
    static constexpr std::uint32_t kPrivate = 0x1;
    static constexpr std::uint32_t kCube = 0x2;

    std::int32_t references = 1;
    std::uint32_t flags = 0;
    std::string name;          // empty when none
    std::string display_name;  // the file-name part of the name
    std::string key;           // lower-cased name; indexed while not empty
    gpu::Ref<gpu::BaseTexture> texture;
    gpu::Ref<gpu::BaseTexture> backup;
    std::uint32_t usage = 0;
    gpu::Format format = gpu::kFmtUnknown;
    gpu::Pool pool = gpu::Pool::kDefault;
    std::uint32_t filter = 0;
    std::vector<TexturePage> pages;
    std::uint32_t texture_width = 0, texture_height = 0;
    std::uint32_t content_width = 0, content_height = 0;
    std::uint32_t image_width = 0, image_height = 0;

    // An empty texture with one reference, registered.
    D3DTexture();
    D3DTexture(const D3DTexture&) = delete;
    D3DTexture& operator=(const D3DTexture&) = delete;

    void AddRef() { ++references; }
    // Drops one reference; destroys at 0.
    void Release();

    bool SetName(const char* file_name);
    gpu::Hresult Create(std::uint32_t width, std::uint32_t height, std::uint32_t usage,
                        gpu::Format format, gpu::Pool pool);
    gpu::Hresult CreateFromMemory(const void* bytes, std::uint32_t count, std::uint32_t usage,
                                  gpu::Format format, gpu::Pool pool, const char* log_name);
    gpu::Hresult CreateFromFile(const char* file_name, std::uint32_t usage, gpu::Format format,
                                gpu::Pool pool);
    gpu::Hresult CreateCubeTexFromMemory(const void* bytes, std::uint32_t count);
    gpu::Hresult CreateCubeTexFromFile(const char* file_name);
    gpu::Hresult Load(const void* bytes, std::uint32_t count, const gpu::Rect* rect);
    gpu::Hresult LoadAt(const char* file_name, std::int32_t x, std::int32_t y);
    gpu::Hresult PreloadPage(const char* file_name, std::int32_t x, std::int32_t y);
    gpu::Hresult Backup();
    gpu::Hresult Restore();
    gpu::Hresult ColorFill(const gpu::Rect* rect, gpu::Color colour);
    gpu::Hresult DrawPrimitive(std::uint32_t fvf, const void* vertices, std::uint32_t vertex_size);
    struct FRect {
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    gpu::Hresult DrawQuad(const FRect& dest, const FRect* source, gpu::Color colour,
                          float rotation);
    // A transformed, lit vertex of a screen quad (XYZRHW, diffuse, one
    // texture coordinate).
    struct QuadVertex {
        float x, y, z, rhw;
        gpu::Color colour;
        float u, v;
    };
    // Appends the two triangles of the quad DrawQuad would draw, so that many
    // quads of this texture go out in one DrawQuadList.
    void AppendQuad(const FRect& dest, const FRect* source, gpu::Color colour, float rotation,
                    std::vector<QuadVertex>* triangles) const;
    // Draws a list of triangles made by AppendQuad with this texture.
    gpu::Hresult DrawQuadList(const std::vector<QuadVertex>& triangles);
    // DrawQuad with integer rectangles; no source is the whole picture. A
    // source with a negative width (right < left) draws its columns flipped
    // left to right over the rectangle the destination's edges span, in
    // whichever order they come.
    gpu::Hresult DrawQuadRect(const gpu::Rect& dest, const gpu::Rect* source, gpu::Color colour,
                              float rotation);

    bool is_cube() const { return (flags & kCube) != 0; }

private:
    ~D3DTexture();
    void ReleaseDeviceTexture();
    const char* LogName() const { return display_name.empty() ? nullptr : display_name.c_str(); }
};

// Texture-creation settings read at each creation from a picture.
extern std::uint32_t TextureMipLevels;      // 1 at start; 0 asks for a full chain
extern std::uint32_t TextureReduceDivisor;  // picture size divisor; 1 at start
// The picture filter of loads from memory; 0 (at start) lets the loader
// choose: linear when it shrinks, none otherwise. Callers set it around a
// load and put it back.
extern std::uint32_t TextureLoadFilter;

gpu::Hresult GetTextureByName(const char* file_name, D3DTexture** out, std::uint32_t flags,
                              std::uint32_t usage, gpu::Format format, gpu::Pool pool);
D3DTexture* FindTextureByName(const char* file_name, std::uint32_t flags, gpu::Format format);
D3DTexture* FindTextureByDisplayName(const char* display_name);
gpu::Hresult CreateEmptyTexture(D3DTexture** out, std::uint32_t width, std::uint32_t height,
                                std::uint32_t usage, gpu::Format format, gpu::Pool pool);

// The first format the device takes for a resource of `type` without usage,
// starting at *format and substituting while it is refused: A8R8G8B8 becomes
// A4R4G4B4, X8R8G8B8 becomes R5G6B5, any other becomes X8R8G8B8, and a refused
// R5G6B5 gives up with the device's answer. *format holds the last one tried.
gpu::Hresult ChooseDeviceFormat(gpu::ResourceType type, gpu::Format* format);

// The lower-cased key of a name: A to Z only, and never the trail byte of a
// double-byte character, so that two different characters never share a key.
std::string MakeLowerKey(const char* name);
// The file-name part of a path (after the last '\', '/' or ':' that is not
// the trail byte of a double-byte character).
std::string FileNamePart(const char* path);

// The reset and release steps of the texture registry.
void BackupAndReleaseDefaultPoolTextures();
gpu::Hresult RestoreDefaultPoolTextures();
void ReleaseAllTextures();
std::size_t texture_registry_size();
