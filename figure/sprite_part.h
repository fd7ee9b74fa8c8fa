// Figures drawn from sprite animations: motions in direction variants chosen
// from the figure's facing, played looped, from a time or for a number of
// passes, advanced only through the part and drawn into the 3D field with
// two alpha-tested passes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "figure/holder.h"

class ISprite;
struct SpriteAnimation;

namespace vessik::puppet {

class sprite_t final : public holder_t {
public:
    // Loads the sprite file `name`; without it the part stays empty.
    sprite_t(const std::string& name, std::int32_t name_style);
    // An empty part (unknown kinds).
    sprite_t();
    ~sprite_t() override;

    void keep_alive(std::vector<std::shared_ptr<void>>& list) override;
    bool late_draw() const override { return late; }
    void set_late_draw(bool value) override { late = value; }
    std::unique_ptr<holder_t> clone() const override;
    double motion_length_any(const std::string& name) override;
    double motion_length(const std::string& name) override;
    bool play(const std::string& name, bool random_start) override;
    bool play_from(const std::string& name, double start) override;
    bool play_times(const std::string& name, double start, std::int32_t count) override;
    void stop() override;
    void advance(double dt) override;
    void place(const render::view_record_t* pass, const gpu::Vector3& position,
               const gpu::Vector3& scale, float tilt, float tilt_pivot, float extra,
               std::uint32_t colour) override;
    void draw(const render_callback_param_t& param, std::uint32_t opacity,
              render_param_t& figure) override;

    std::int32_t name_style = 0;
    std::unique_ptr<ISprite> owned_sprite;
    ISprite* sprite = nullptr;
    std::int32_t passes_left = 0;
    bool late = false;

private:
    sprite_t(const sprite_t& other);
    // Finds the variants of `name`, selects the direction and gives the
    // entry to play (null when the sprite has none).
    const SpriteAnimation* look_up(const std::string& name);
    std::optional<double> named_length(const std::string& name) const override;
    // Looks `name` up and plays it looped from start_at(its length).
    bool play_looped(const std::string& name, std::optional<double> from);
    bool start(const SpriteAnimation* entry, double start, bool loop);
    // The end callbacks of a counted play: one that stops the motion after
    // `passes_left` passes, and one that stops it at its first end.
    void end_after_passes();
    void end_at_once();
    void draw_main(std::uint32_t opacity, render_param_t& figure);
};

}  // namespace vessik::puppet
