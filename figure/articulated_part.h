// Figures drawn as articulated cut-out figures: motions in direction variants
// chosen from the figure's facing, played looped, from a time or for a
// number of passes, advanced only through the part and drawn into the 3D
// field through the player's own render.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "figure/holder.h"
#include "graphics/articulated/articulated.h"

namespace vessik::puppet {

class articulated_t final : public holder_t {
public:
    // Loads the articulated figure `name`; without it the part stays empty.
    // The player stays hidden until the part first draws it.
    articulated_t(const std::string& name, std::int32_t name_style);
    ~articulated_t() override;

    void keep_alive(std::vector<std::shared_ptr<void>>& list) override;
    bool late_draw() const override { return late; }
    void set_late_draw(bool value) override { late = value; }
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
    std::shared_ptr<articulated::CArticulated> player;
    articulated::CArticulated* player_raw = nullptr;
    articulated::motion_t current;
    std::array<std::int32_t, 4> bounds{};  // left, top, right, bottom on screen
    std::int32_t passes_left = 0;
    bool late = false;

private:
    // Finds the variants of `name`, selects the direction and gives the
    // animation to play (null when the player has none).
    articulated::motion_t look_up(const std::string& name);
    std::optional<double> named_length(const std::string& name) const override;
    // Looks `name` up and plays it looped from start_at(its length).
    bool play_looped(const std::string& name, std::optional<double> from);
    bool start(articulated::motion_t motion, double start, bool loop);
    // The player's render in the figure's 3D space.
    void render();
    static void on_pass_end(articulated::CArticulated& player, double over, void* user);
    static void on_last_pass_end(articulated::CArticulated& player, double over, void* user);
};

}  // namespace vessik::puppet
