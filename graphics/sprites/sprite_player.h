// Sprites: one playing instance of a sprite-animation file with its own
// clock, position, flips, scale and colour, advanced through the compiled
// commands of one animation at a time. Every sprite is in the global sprite
// list, which the frame advances once (UpdateAllSprites).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/device/screen_rect.h"
#include "graphics/sprites/sprite_file.h"

class ISprite {
public:
    // Play flags.
    static constexpr std::uint32_t kVisible = 0x1;
    static constexpr std::uint32_t kMirrorX = 0x2;
    static constexpr std::uint32_t kMirrorY = 0x4;
    static constexpr std::uint32_t kPlaying = 0x8;
    static constexpr std::uint32_t kLoop = 0x10;
    static constexpr std::uint32_t kGroundFit = 0x400;
    static constexpr std::uint32_t kLit = 0x800;
    static constexpr std::uint32_t kPointMip = 0x1000;
    static constexpr std::uint32_t kNoDepthCull = 0x10000;
    static constexpr std::uint32_t kDepthFromZ = 0x20000;
    static constexpr std::uint32_t kSubPixel = 0x40000;

    static constexpr std::uint32_t kNoFrame = 0xFFFFFFFF;

    // Callbacks; a false result stops the advance.
    using AdvanceCallback = std::function<bool(ISprite&, double scaled_time)>;
    using EndCallback = std::function<bool(ISprite&, double list_time)>;
    using EventCallback = std::function<bool(ISprite&, std::uint8_t event)>;

    SpriteData* data = nullptr;
    std::uint32_t play_flags = 0;
    float motion[3] = {0, 0, 0};    // moved by the moves of SPX files
    float position[3] = {0, 0, 0};  // moved by the moves of SPA files (x, y)
    float step[3] = {0, 0, 0};
    float rotation = 0;  // about the screen z axis, radians
    float rotation_center_offset = std::numeric_limits<float>::quiet_NaN();
    double animation_time = 0, list_duration = 0, list_time = 0;  // seconds
    std::uint32_t current_frame = kNoFrame;
    std::uint32_t frame_duration = kSpriteDefaultDuration;  // milliseconds
    double frame_time = 0;
    std::uint32_t move_steps = 0, steps_done = 0, in_list = 0;
    std::string animation_name;
    // Word indexes into the data's command buffer.
    std::size_t animation_start = 0, frame_read = 0, command_read = 0;
    bool has_animation = false;
    bool animation_has_time = false;  // a pass of the animation takes time
    ScreenRect drawn_rect{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    std::int32_t drawn = 0;
    std::int32_t blend_override = 5;  // 5: each texture's own blend mode
    float scale_x = 1, scale_y = 1, depth_bias = 1;
    std::uint32_t color = 0xFFFFFFFF;
    float brightness = 1;
    float speed = 1;
    std::int32_t texture_filter = 1;
    std::int32_t owner_managed = 0;
    float pixels_per_unit = 64;
    float depth_scale = 1;
    AdvanceCallback on_advance;
    EndCallback on_end;
    EventCallback on_event;
    std::int32_t serial = 0;

    ISprite();
    virtual ~ISprite();
    ISprite(const ISprite&) = delete;
    ISprite& operator=(const ISprite&) = delete;

    // Attaches the data of the sprite file (shared with every sprite of the
    // same name) and resets scale, depth bias, colour, filter and the
    // owner-managed flag. False when the file does not load.
    bool Load(std::string_view sprite_name, int mip_levels);

    int FindAnimation(std::string_view name, int length = -1) const;
    const SpriteAnimation* FindAnimationEntry(std::string_view name) const;

    bool SetAnimation(std::string_view name, std::uint32_t flags, double start_time);
    bool StartAnimation(const SpriteAnimation* animation, std::uint32_t flags, double start_time);

    // Advances by `frame_time` seconds. False when a callback stopped it; a
    // sprite whose event callback returned false is destroyed when the
    // sprite list owns it, otherwise stopped and hidden for its owner.
    bool Advance(double frame_time) { return Advance(frame_time, /*starting=*/false); }

    // Draws the current frame as screen quads on the device (with `set_blend`
    // each part's blend factors are set) and sets the drawn flag. Defined
    // with the device drawing.
    void Draw(bool set_blend);
    // Places the current frame in the 3D scene as quads around the sprite's
    // world point (upright, or fitted to the ground with flag 0x400 or
    // 0x40000; lit with flag 0x800) and sets the drawn flag; `blend_pass` 5
    // draws the parts of texture blend modes below 5, another value the parts
    // whose chosen mode equals it. Device states it changes are restored.
    void Draw3D(int blend_pass);

    // The drawn rectangle, or (0, 0, -1, -1) without data.
    ScreenRect GetRect() const;
    bool IsTransformed() const;

    // Hands the sprite to the sprite list, which then owns it; an event
    // callback returning false destroys such a sprite.
    static ISprite* ReleaseToSpriteList(std::unique_ptr<ISprite> sprite);
    static std::size_t LiveCount();
    // The live sprites, in creation order (a copy).
    static std::vector<ISprite*> LiveList();
    // Whether the sprite with this address and serial number is alive.
    static bool IsAlive(const ISprite* sprite, std::int32_t serial);

private:
    bool Advance(double frame_time, bool starting);
    bool FireEvent(std::uint16_t event);
    void MoveSteps(std::uint32_t count);
    void ReadMove(std::uint32_t frames);
};

// Creates a sprite and loads the file; null when it does not load.
std::unique_ptr<ISprite> CreateSprite(std::string_view sprite_name, int mip_levels);

// A frame time of 0 only clears every drawn flag; otherwise advances every
// sprite that is not owner-managed, over a snapshot of the list so that
// callbacks may create and destroy sprites.
void UpdateAllSprites(double frame_time);

// The frame's sprite pass: draws, with blending set, every sprite of the list
// that is not owner-managed, has data, is visible (play flag bit 0) and is not
// yet drawn this frame. Draw callbacks may create and destroy sprites.
void DrawAllSprites();

// Destroys the sprites the list owns and restarts the serial numbers.
void reset_sprites_for_testing();
