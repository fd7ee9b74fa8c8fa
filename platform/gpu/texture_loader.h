// Textures and surfaces from picture files in memory, copies between surfaces
// and saving, shaped after the D3DX texture helpers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/image.h"
#include "platform/gpu/resource.h"
#include "platform/gpu/types.h"

namespace gpu {

// Filters (the low byte); kFilterNone copies without scaling.
inline constexpr std::uint32_t kFilterNone = 1;
inline constexpr std::uint32_t kFilterPoint = 2;
inline constexpr std::uint32_t kFilterLinear = 3;
inline constexpr std::uint32_t kFilterTriangle = 4;
inline constexpr std::uint32_t kFilterBox = 5;
// "As the file says" for sizes, levels, formats and filters.
inline constexpr std::uint32_t kDefault = 0xFFFFFFFFu;
inline constexpr std::uint32_t kDefaultNonPow2 = 0xFFFFFFFEu;

// Width and height 0 or kDefault take the picture's (clamped to the device's
// largest texture); levels 0 or kDefault make a full chain; format 0 or
// kDefault takes the picture's. Pixels equal to a non-zero colour key become
// transparent black.
Hresult CreateTextureFromFileInMemoryEx(Device* device, const void* data, std::uint32_t size,
                                        std::uint32_t width, std::uint32_t height,
                                        std::uint32_t levels, std::uint32_t usage, Format format,
                                        Pool pool, std::uint32_t filter, std::uint32_t mip_filter,
                                        Color color_key, ImageInfo* info, void* palette,
                                        Texture** texture);
// A cube map from a cube DDS; any other picture fills all six faces.
Hresult CreateCubeTextureFromFileInMemoryEx(Device* device, const void* data, std::uint32_t size,
                                            std::uint32_t edge, std::uint32_t levels,
                                            std::uint32_t usage, Format format, Pool pool,
                                            std::uint32_t filter, std::uint32_t mip_filter,
                                            Color color_key, ImageInfo* info, void* palette,
                                            CubeTexture** texture);
Hresult CreateTexture(Device* device, std::uint32_t width, std::uint32_t height,
                      std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                      Texture** texture);
Hresult CreateCubeTexture(Device* device, std::uint32_t edge, std::uint32_t levels,
                          std::uint32_t usage, Format format, Pool pool, CubeTexture** texture);

// Loads a picture (or its `source_rect`) into `dest_rect` of the surface (null:
// all of it). With kFilterNone nothing is scaled and the picture is cropped.
Hresult LoadSurfaceFromFileInMemory(Surface* surface, const void* palette, const Rect* dest_rect,
                                    const void* data, std::uint32_t size, const Rect* source_rect,
                                    std::uint32_t filter, Color color_key, ImageInfo* info);
Hresult LoadSurfaceFromSurface(Surface* dest, const void* dest_palette, const Rect* dest_rect,
                               Surface* source, const void* source_palette, const Rect* source_rect,
                               std::uint32_t filter, Color color_key);

// The surface (or a rectangle of it) as a picture file.
Hresult SaveSurfaceToFileInMemory(std::vector<std::uint8_t>* out, ImageFileFormat format,
                                  Surface* surface, const void* palette, const Rect* rect);
// Writes the file through the system's paths (backslashes, case-insensitive).
Hresult SaveSurfaceToFile(std::wstring_view path, ImageFileFormat format, Surface* surface,
                          const void* palette, const Rect* rect);

}  // namespace gpu
