// The articulated part: direction variants, the three ways to play, the pass
// counter kept by the player's end hook, placement and the phased drawing.
#include "figure/articulated_part.h"

#include <cfloat>
#include <cmath>

#include "graphics/articulated/articulated_render.h"
#include "graphics/device/device_state_records.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace vessik::puppet {
namespace {

// Gives the length in seconds, frame count over fps: 45 frames at 30 fps last 1.5. Only a missing
// motion has length 0.0; one without frames or without a positive fps gives DBL_MIN instead.
double length_of(const articulated::motion_t& motion) {
    if (motion.second == nullptr) return 0.0;
    const auto& settings = motion.second->settings;
    if (settings.fps <= 0) return DBL_MIN;
    return std::max(DBL_MIN, static_cast<double>(settings.frameCount) / settings.fps);
}

// Writes only on a difference and reports it, so that callers mark the root dirty for real changes
// alone. A NaN value differs from itself and counts as a change each time.
template <typename T>
bool store(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

articulated_t::articulated_t(const std::string& name, std::int32_t style) : name_style(style) {
    player = articulated::CArticulated::Create(name.c_str());
    // Stays null when nothing could be loaded; the methods test this pointer before they touch the
    // player.
    player_raw = player.get();
    if (player_raw != nullptr && player_raw->draw_enabled) player_raw->draw_enabled = false;
}

articulated_t::~articulated_t() {
    // A player kept alive elsewhere must not call back into this part.
    if (player_raw != nullptr && player_raw->hook_user == this) {
        player_raw->end_hook = nullptr;
        player_raw->hook_user = nullptr;
    }
}

void articulated_t::keep_alive(std::vector<std::shared_ptr<void>>& list) {
    if (player) list.push_back(player);
}

// Asks the player for exactly this name, while motion_length_any() goes through the direction
// variants with the name style.
double articulated_t::motion_length(const std::string& name) {
    return player_raw == nullptr ? 0.0 : length_of(player_raw->FindMotion(name));
}

double articulated_t::motion_length_any(const std::string& name) {
    if (player_raw == nullptr) return 0.0;
    return first_variant_length(name, name_style);
}

// Keeps a missing motion apart from a very short one: it gives nullopt where motion_length() would
// give 0.0.
std::optional<double> articulated_t::named_length(const std::string& name) const {
    if (player_raw == nullptr) return std::nullopt;
    const articulated::motion_t found = player_raw->FindMotion(name);
    if (found.second == nullptr) return std::nullopt;
    return length_of(found);
}

// Without a player the result has a null `second`, so a caller that has found a motion may use
// player_raw without testing it.
articulated::motion_t articulated_t::look_up(const std::string& name) {
    if (player_raw == nullptr) return {};
    return player_raw->FindMotion(look_up_variant(name, name_style));
}

// Needs a player, which a successful look_up() proves. The motion is kept in `current` because
// on_pass_end() starts it again from there for each further pass.
bool articulated_t::start(articulated::motion_t found, double start_time, bool loop) {
    current = found;
    if (store(player_raw->flip_h, mirrored)) player_raw->root_dirty = true;
    return player_raw->SetMotion(found, start_time, loop);
}

// An unknown name stops the part instead of leaving the former motion running. An empty `from`
// leaves the starting point to looped_play_start(), which is how play() asks for a random start.
bool articulated_t::play_looped(const std::string& name, std::optional<double> from) {
    const articulated::motion_t found = look_up(name);
    if (found.second == nullptr) {
        stop();
        return false;
    }
    playing = true;
    // A hook left by an earlier play_times() would otherwise go on counting passes and stop the
    // loop.
    player_raw->end_hook = nullptr;
    return start(found, looped_play_start(length_of(found), from), true);
}

bool articulated_t::play(const std::string& name, bool random_start) {
    return play_looped(name, random_start ? std::nullopt : std::optional<double>(0.0));
}

bool articulated_t::play_from(const std::string& name, double start_time) {
    return play_looped(name, start_time);
}

// passes_left still includes the pass that has just ended. With a count of 3 the first two calls
// leave 2 and 1 and start again at `over`; the third leaves 0 and stops the part.
void articulated_t::on_pass_end(articulated::CArticulated& p, double over, void* user) {
    auto& self = *static_cast<articulated_t*>(user);
    // The stored animation starts again while passes remain.
    if (--self.passes_left > 0)
        p.SetMotion(self.current, over, false);
    else
        self.stop();
}

void articulated_t::on_last_pass_end(articulated::CArticulated&, double, void* user) {
    static_cast<articulated_t*>(user)->stop();
}

bool articulated_t::play_times(const std::string& name, double start_time, std::int32_t count) {
    const articulated::motion_t found = look_up(name);
    if (found.second == nullptr) {
        stop();
        return false;
    }
    playing = true;
    const double length = length_of(found);
    // Must come before the test below, which relies on start_time and count as this call leaves
    // them.
    normalise_passes(length, start_time, count);
    // The static hooks cast this pointer back to the part, and the destructor compares it to know
    // whether the hooks are its own.
    player_raw->hook_user = this;
    if (count > 0 && start_time < length) {
        passes_left = count;
        player_raw->end_hook = &articulated_t::on_pass_end;
        return start(found, start_time, false);
    }
    // No pass left: the last frame shows and the motion ends at once.
    player_raw->end_hook = &articulated_t::on_last_pass_end;
    // The next double above the length puts the start just past the end. The player then stops
    // without calling the hook, and advance() finishes the part instead.
    return start(found, std::nextafter(length, DBL_MAX), false);
}

// `playing` is cleared before the player test, so an empty part stops too. Clearing the hook
// matters to advance(), which takes a remaining hook as the sign of an unfinished counted play.
void articulated_t::stop() {
    playing = false;
    if (player_raw == nullptr) return;
    player_raw->end_hook = nullptr;
    player_raw->playing = false;
    player_raw->loop = false;
}

void articulated_t::advance(double dt) {
    if (player_raw == nullptr) return;
    // A stopped part still calls the player, but with no time, so its motion stays where it is.
    player_raw->Advance(playing ? dt : 0.0);
    // A motion started past its end stops without reaching its end hook.
    if (playing && !player_raw->playing && player_raw->end_hook != nullptr) stop();
}

void articulated_t::place(const render::view_record_t* pass, const gpu::Vector3& position,
                          const gpu::Vector3& scale, float tilt, float tilt_pivot, float extra,
                          std::uint32_t colour) {
    if (player_raw == nullptr) return;
    articulated::CArticulated& p = *player_raw;
    view_yaw = 0.0f;
    if (reselect_direction()) {
        // When the player lacks the new variant, the motion already set simply goes on.
        const articulated::motion_t found = p.FindMotion(current_variant(name_style));
        if (found.second != nullptr) {
            // The same time position in the new variant; the end hook and the
            // loop flag stay.
            const articulated::end_hook_t hook = p.end_hook;
            // Put back after SetMotion, so that turning a stopped figure does not set it playing
            // again.
            const bool was_playing = p.playing;
            p.SetMotion(found, p.time, p.loop);
            p.playing = was_playing;
            p.end_hook = hook;
            current = found;
            // Applies the new variant at the carried-over time without moving that time on.
            p.Advance(0.0);
        }
    }
    // NaN means no ground height. It never equals itself, so store() would report a change every
    // time; testing both sides for NaN avoids that.
    if (!(std::isnan(extra) && std::isnan(p.ground_height))) {
        p.ground_height = extra;
        p.root_dirty = true;
    }
    if (store(p.colour, colour)) p.RefreshColours();
    // In the field the player projects its world position itself and sizes
    // itself from the reference size there.
    bool moved = p.SetWorldPosition(position.x, position.y, position.z);
    // Joined with |= rather than ||, because every setter has to run even after an earlier one
    // reported a change.
    moved |= p.SetReferenceSize(scale.x, scale.y);
    moved |= store(p.flip_h, mirrored);
    moved |= store(p.rotation, tilt);
    moved |= store(p.pivot_ratio, tilt_pivot);
    if (moved) p.root_dirty = true;
    // Without a view there is no camera to measure with: the placement above still holds, but
    // `bounds` keeps its last values.
    if (pass == nullptr) return;
    articulated::camera_t camera;
    camera.viewport = pass->viewport;
    camera.view = pass->view_projection;
    const bool shown = p.draw_enabled;
    // Set from the alpha byte for the measurement only, then restored, so that placing the part
    // does not change whether the player is shown.
    p.draw_enabled = (colour >> 24) != 0;
    const std::array<float, 4> rect = p.GetBounds(&camera, {});
    p.draw_enabled = shown;
    // Rounds to the nearest pixel, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11.
    for (std::size_t i = 0; i < 4; ++i) bounds[i] = static_cast<std::int32_t>(std::lround(rect[i]));
}

// Needs a player, which draw() checks, and uses the rectangle from the last place() that had a
// view.
void articulated_t::render() {
    const std::array<float, 4> rect = {static_cast<float>(bounds[0]), static_cast<float>(bounds[1]),
                                       static_cast<float>(bounds[2]),
                                       static_cast<float>(bounds[3])};
    articulated::CExternalTransformRenderPreprocess3D preprocess(articulated::CurrentDeviceCamera(),
                                                                 rect, 0);
    player_raw->Draw(preprocess, {});
}

void articulated_t::draw(const render_callback_param_t& param, std::uint32_t opacity,
                         render_param_t& figure) {
    if (opacity == 0 || player_raw == nullptr) return;
    player_raw->draw_enabled = true;
    switch (param.phase) {
        case 1:
            // `late` moves this pass from phase 1 to phase 5, so it is drawn in one of the two.
            // `skip` suppresses it in both but does not affect phase 3.
            if (!late && !param.skip) render();
            break;
        case 3:
            render();
            break;
        case 5: {
            if (late && !param.skip) render();
            // Declared after the late render, so that only the render below runs with fog turned
            // off.
            graphic::state_stack_t fog;
            fog.render(gpu::kRsFogEnable, 0);
            render_params_t moved;
            // The figure's shifted position and size apply to this one render. Both are put back
            // afterwards, and the root is marked dirty each time, or the next draw would still use
            // the shifted placement.
            if (figure.has_render_params() && figure.render_params(moved)) {
                articulated::CArticulated& p = *player_raw;
                const gpu::Vector3 saved = p.world_position;
                const float width = p.reference_width, height = p.reference_height;
                p.SetWorldPosition(moved.position.x, moved.position.y, moved.position.z);
                p.SetReferenceSize(moved.scale_x, moved.scale_y);
                p.root_dirty = true;
                render();
                p.SetWorldPosition(saved.x, saved.y, saved.z);
                p.SetReferenceSize(width, height);
                p.root_dirty = true;
            } else {
                render();
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace vessik::puppet
