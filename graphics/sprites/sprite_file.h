// Sprite-animation files: the shared in-memory SpriteData (textures, sounds,
// parts, frame points and compiled animations), the loader that fills it
// from a file in any of the versions SPA2-SPA5 and SPX0, SPX3-SPX5, and the
// registry that shares one SpriteData among the sprites of one file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/seam.h"
#include "graphics/sprites/sprite_command.h"

class D3DTexture;

// A texture a sprite file names, held for the SpriteData. The device layer
// supplies the real one (a texture-cache reference, released on destruction).
class SpriteTexture {
public:
    virtual ~SpriteTexture() = default;
    virtual std::uint32_t Width() const = 0;
    virtual std::uint32_t Height() const = 0;
    // The cached texture drawn from; null for textures of no device.
    virtual D3DTexture* DeviceTexture() const { return nullptr; }
};

// A sound of a sprite file's "(name)" items. The sound layer supplies the real
// one; Play sets the sound-effect volume and plays the buffer once.
class SpriteSound {
public:
    virtual ~SpriteSound() = default;
    virtual void Play() = 0;
};

// Where the loader's textures come from: the device's texture cache (see
// sprite_services.h), or a device-free source put in its place.
class SpriteTextureSource {
public:
    virtual ~SpriteTextureSource() = default;
    // Loads a texture with a mip level count; null when it cannot be made.
    virtual std::shared_ptr<SpriteTexture> LoadTexture(const std::string& path, int mip_levels) = 0;
};
// Puts a source in place of the device's texture cache (it must outlive its
// use); null restores the device's.
void SetSpriteTextureSource(SpriteTextureSource* source);
SpriteTextureSource& GetSpriteTextureSource();

// The sound layer's sounds for a sprite file's "(name)" items, registered
// when the sound device starts. Without it sprites make no sounds.
class SpriteSoundSource {
public:
    virtual ~SpriteSoundSource() = default;
    // Creates the named sound of the sounds folder; null when it cannot be
    // created.
    virtual std::shared_ptr<SpriteSound> CreateSound(std::string_view name) = 0;
};
void SetSpriteSoundSource(SpriteSoundSource* source);
const vessik::core::seam_base_t& SpriteSoundSourceSeam();

inline constexpr int kSpriteMaxTextures = 256;
inline constexpr int kSpriteMaxSounds = 64;
inline constexpr std::size_t kSpriteCommandBufferBytes = 65536;

struct SpritePoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

struct SpritePart {
    std::uint16_t frame = 0;
    std::uint32_t texture = 0;
    std::int32_t x = 0, y = 0;  // top-left corner relative to the origin
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // source rectangle
    float rotation[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
};

struct SpriteAnimation {
    std::string name;
    std::size_t block = 0;             // word index of the block's size word
    std::size_t first_command = 0;     // word index of the first command word
    std::uint32_t total_duration = 0;  // milliseconds
    std::uint32_t frame_count = 0;
};

class SpriteData {
public:
    std::int32_t references = 1;
    std::string name;
    std::int32_t texture_count = 0, part_count = 0, frame_count = 0, animation_count = 0;
    std::int32_t sound_count = 0;
    SpriteCoordinates coordinates = SpriteCoordinates::kSpa;
    // One list per frame; empty for the versions without frame points.
    std::vector<std::vector<SpritePoint>> frame_points;
    std::array<std::shared_ptr<SpriteTexture>, kSpriteMaxTextures> textures;
    std::array<std::uint32_t, kSpriteMaxTextures> blend_modes{};
    std::array<std::shared_ptr<SpriteSound>, kSpriteMaxSounds> sounds;
    std::vector<SpritePart> parts;
    // Every animation's block: size word (bytes), name (NUL-padded to an even
    // length), command words, terminator.
    std::vector<std::uint16_t> commands;
    std::vector<SpriteAnimation> animations;
    std::unordered_map<std::string, int> name_map;  // name upper-cased byte by byte -> index

    // Index of the animation, or -1. `length` -1 takes the whole name.
    int FindAnimation(std::string_view name, int length = -1) const;
    const SpriteAnimation* FindAnimationEntry(std::string_view name) const;
    // The frame's anchor points (empty for a frame without any).
    std::span<const SpritePoint> FramePoints(std::uint32_t frame) const;

    // The registry: data by the multibyte-aware upper-case sprite name.
    static SpriteData* Find(std::string_view sprite_name);
    // Creates, names and registers empty data with one reference.
    static SpriteData* CreateRegistered(std::string_view sprite_name);
    void AddRef() { ++references; }
    // One reference less; at zero unregisters and destroys the data.
    void Release();
    static std::size_t RegisteredCount();
    static void reset_registry_for_testing();

    // Drops textures, sounds, tables and commands (a failed load).
    void Clear();
};

// Fills `data` from a file's bytes; `sprite_path` is the file's path, whose
// folder holds the textures. False on any fault of the file or a texture
// that does not load; `data` then holds nothing.
bool ParseSpriteAnimBytes(std::span<const std::uint8_t> bytes, const std::string& sprite_path,
                          SpriteData& data, int mip_levels, std::string_view sprite_name);

// Reads the file through the services and parses it.
bool ParseSpriteAnimFile(const std::string& path, SpriteData& data, int mip_levels,
                         std::string_view sprite_name);

// Upper-cases the single-byte letters of a code page 932 text, leaving the
// trail bytes of double-byte characters alone.
std::string SpriteNameKey(std::string_view name);
