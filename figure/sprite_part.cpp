// The sprite part: direction variants, the three ways to play, the pass
// counter, placement and the alpha-tested drawing passes.
#include "figure/sprite_part.h"

#include <cfloat>
#include <cmath>

#include "graphics/device/device_state_records.h"
#include "graphics/sprites/sprite_player.h"

namespace vessik::puppet {
namespace {

constexpr int kSpriteMipLevels = 3;

// The stored duration is in thousandths of the part's time unit, so 1500 gives 1.5. A missing
// entry counts as length 0.
double length_of(const SpriteAnimation* entry) {
    return entry == nullptr ? 0.0 : entry->total_duration * 0.001;
}

// A copy of a sprite's whole playing state, sharing its data; callbacks are
// not copied (they belong to their part).
std::unique_ptr<ISprite> copy_sprite(const ISprite& from) {
    auto to = std::make_unique<ISprite>();
    // The data is reference counted, so the copy adds its own count before it shares the pointer.
    if (from.data != nullptr) from.data->AddRef();
    to->data = from.data;
    to->play_flags = from.play_flags;
    for (int i = 0; i < 3; ++i) {
        to->motion[i] = from.motion[i];
        to->position[i] = from.position[i];
        to->step[i] = from.step[i];
    }
    to->rotation = from.rotation;
    to->rotation_center_offset = from.rotation_center_offset;
    to->animation_time = from.animation_time;
    to->list_duration = from.list_duration;
    to->list_time = from.list_time;
    to->current_frame = from.current_frame;
    to->frame_duration = from.frame_duration;
    to->frame_time = from.frame_time;
    to->move_steps = from.move_steps;
    to->steps_done = from.steps_done;
    to->in_list = from.in_list;
    to->animation_name = from.animation_name;
    to->animation_start = from.animation_start;
    to->frame_read = from.frame_read;
    to->command_read = from.command_read;
    to->has_animation = from.has_animation;
    to->animation_has_time = from.animation_has_time;
    to->blend_override = from.blend_override;
    to->scale_x = from.scale_x;
    to->scale_y = from.scale_y;
    to->depth_bias = from.depth_bias;
    to->color = from.color;
    to->brightness = from.brightness;
    to->speed = from.speed;
    to->texture_filter = from.texture_filter;
    to->owner_managed = from.owner_managed;
    to->pixels_per_unit = from.pixels_per_unit;
    to->depth_scale = from.depth_scale;
    return to;
}

}  // namespace

sprite_t::sprite_t() = default;

sprite_t::sprite_t(const std::string& name, std::int32_t style) : name_style(style) {
    owned_sprite = CreateSprite(name, kSpriteMipLevels);
    // A plain view of the owned sprite. Null marks an empty part, which the methods below test
    // for.
    sprite = owned_sprite.get();
    if (sprite == nullptr) return;
    sprite->play_flags &= ~ISprite::kVisible;
    // The part advances and draws it; the frame's sprite passes leave it alone.
    sprite->owner_managed = 1;
}

// The end callbacks capture the part that made them, so the copy installs new ones bound to itself
// instead of taking the source's.
sprite_t::sprite_t(const sprite_t& other)
    : holder_t(other),
      name_style(other.name_style),
      passes_left(other.passes_left),
      late(other.late) {
    if (other.sprite == nullptr) return;
    owned_sprite = copy_sprite(*other.sprite);
    sprite = owned_sprite.get();
    // The copy's pass counter counts its own passes.
    if (other.sprite->on_end) {
        if (passes_left > 0)
            end_after_passes();
        else
            end_at_once();
    }
}

// Each end of a pass takes one off the count. With 2 passes left, the first end leaves 1 and the
// loop runs on; the second reaches 0 and ends the motion.
void sprite_t::end_after_passes() {
    sprite->on_end = [this](ISprite& s, double) {
        if (--passes_left <= 0) {
            s.on_end = nullptr;
            s.play_flags &= ~(ISprite::kPlaying | ISprite::kLoop);
            playing = false;
        }
        return true;
    };
}

void sprite_t::end_at_once() {
    sprite->on_end = [this](ISprite&, double) {
        stop();
        return true;
    };
}

sprite_t::~sprite_t() = default;

// The list gets a stopped, hidden copy that refers to the same data, because the part is the sole
// owner of its own sprite.
void sprite_t::keep_alive(std::vector<std::shared_ptr<void>>& list) {
    if (sprite == nullptr || sprite->data == nullptr) return;
    std::unique_ptr<ISprite> kept = copy_sprite(*sprite);
    kept->play_flags = 0;
    list.push_back(std::shared_ptr<ISprite>(std::move(kept)));
}

std::unique_ptr<holder_t> sprite_t::clone() const {
    // The copy constructor is private, which std::make_unique could not reach, hence the plain
    // new.
    return std::unique_ptr<holder_t>(new sprite_t(*this));
}

// Takes the name exactly as given, with no direction variant chosen. An empty part and a missing
// entry both give 0.
double sprite_t::motion_length(const std::string& name) {
    return sprite == nullptr ? 0.0 : length_of(sprite->FindAnimationEntry(name));
}

double sprite_t::motion_length_any(const std::string& name) {
    if (sprite == nullptr) return 0.0;
    return first_variant_length(name, name_style);
}

std::optional<double> sprite_t::named_length(const std::string& name) const {
    if (sprite == nullptr) return std::nullopt;
    const SpriteAnimation* entry = sprite->FindAnimationEntry(name);
    // A missing entry is nullopt rather than 0, so an animation of length 0 still counts as found.
    if (entry == nullptr) return std::nullopt;
    return length_of(entry);
}

// Null for an empty part as well as for an unknown motion. The play methods rely on this: they
// return on null, and so never reach start(), which uses the sprite untested.
const SpriteAnimation* sprite_t::look_up(const std::string& name) {
    if (sprite == nullptr) return nullptr;
    return sprite->FindAnimationEntry(look_up_variant(name, name_style));
}

bool sprite_t::start(const SpriteAnimation* entry, double start_time, bool loop) {
    // Starts from the current flags so that the others, such as the sub-pixel flag set by place(),
    // carry over. Loop, playing and mirror are decided afresh.
    std::uint32_t flags = sprite->play_flags & ~(ISprite::kLoop | ISprite::kPlaying);
    flags |= ISprite::kPlaying;
    if (loop) flags |= ISprite::kLoop;
    if (mirrored)
        flags |= ISprite::kMirrorX;
    else
        flags &= ~ISprite::kMirrorX;
    const bool started = sprite->StartAnimation(entry, flags, start_time);
    // The sprite advances only inside the part's own advance.
    sprite->play_flags &= ~ISprite::kPlaying;
    return started;
}

bool sprite_t::play_looped(const std::string& name, std::optional<double> from) {
    const SpriteAnimation* entry = look_up(name);
    if (entry == nullptr) {
        stop();
        return false;
    }
    playing = true;
    // A callback left by an earlier counted play would end this loop, so it goes before the new
    // start.
    sprite->on_end = nullptr;
    return start(entry, looped_play_start(length_of(entry), from), true);
}

bool sprite_t::play(const std::string& name, bool random_start) {
    // An empty optional asks for a random position, 0.0 for the beginning.
    return play_looped(name, random_start ? std::nullopt : std::optional<double>(0.0));
}

bool sprite_t::play_from(const std::string& name, double start_time) {
    return play_looped(name, start_time);
}

bool sprite_t::play_times(const std::string& name, double start_time, std::int32_t count) {
    const SpriteAnimation* entry = look_up(name);
    if (entry == nullptr) {
        stop();
        return false;
    }
    playing = true;
    const double length = length_of(entry);
    normalise_passes(length, start_time, count);
    // The sprite is started looping even for a limited number of passes: the counting callback
    // ends the motion, not the sprite itself.
    if (count > 0 && start_time < length) {
        passes_left = count;
        end_after_passes();
        return start(entry, start_time, true);
    }
    // No pass left: the last frame shows and the motion ends at once.
    end_at_once();
    // The next double above the length, so the start lies just past the end instead of on it, and
    // without the loop flag.
    return start(entry, std::nextafter(length, DBL_MAX), false);
}

void sprite_t::stop() {
    // Cleared before the null test, so an empty part also reports that it is not playing. The
    // sprite keeps its animation and time; only the callback and the two flags go.
    playing = false;
    if (sprite == nullptr) return;
    sprite->on_end = nullptr;
    sprite->play_flags &= ~(ISprite::kPlaying | ISprite::kLoop);
}

// The sprite is advanced even when the part is stopped, but by 0, so its time stands still. The
// playing flag is up only for the length of the call.
void sprite_t::advance(double dt) {
    if (sprite == nullptr) return;
    sprite->play_flags |= ISprite::kPlaying;
    sprite->Advance(playing ? dt : 0.0);
    sprite->play_flags &= ~ISprite::kPlaying;
}

void sprite_t::place(const render::view_record_t*, const gpu::Vector3& position,
                     const gpu::Vector3& scale, float tilt, float tilt_pivot, float extra,
                     std::uint32_t colour) {
    if (sprite == nullptr) return;
    // The view record is ignored, so the direction is chosen with a view yaw of 0.
    view_yaw = 0.0f;
    if (reselect_direction() && sprite->has_animation) {
        if (const SpriteAnimation* entry =
                sprite->FindAnimationEntry(current_variant(name_style))) {
            // The same time position in the new variant; the end callback and
            // the flags stay.
            ISprite::EndCallback on_end = std::move(sprite->on_end);
            // A moved-from callback need not be empty, so it is cleared by hand before the
            // restart.
            sprite->on_end = nullptr;
            const double length = length_of(entry);
            // Folds the time into the new variant's length: 2.35 in a variant of 1.0 continues at
            // 0.35. A zero or non-finite length gives no usable remainder, so that variant starts
            // at 0.
            const double at = length > 0 && std::isfinite(length)
                                  ? std::fmod(sprite->animation_time, length)
                                  : 0.0;
            // The mirror bit saved here may still be that of the old direction; it is set again
            // further down.
            const std::uint32_t flags = sprite->play_flags;
            sprite->StartAnimation(entry, flags | ISprite::kPlaying, at);
            sprite->play_flags = flags;
            sprite->on_end = std::move(on_end);
            sprite->Advance(0.0);
        }
    }
    // Here `extra` is only a switch: NaN turns sub-pixel placement off, and any number, 0
    // included, turns it on.
    if (std::isnan(extra))
        sprite->play_flags &= ~ISprite::kSubPixel;
    else
        sprite->play_flags |= ISprite::kSubPixel;
    sprite->color = colour;
    sprite->position[0] = position.x;
    sprite->position[1] = position.y;
    sprite->position[2] = position.z;
    sprite->scale_x = scale.x;
    sprite->scale_y = scale.y;
    if (mirrored)
        sprite->play_flags |= ISprite::kMirrorX;
    else
        sprite->play_flags &= ~ISprite::kMirrorX;
    // A mirrored picture would lean the other way for the same angle, so a tilt of 0.2 goes in as
    // -0.2.
    sprite->rotation = mirrored ? -tilt : tilt;
    sprite->rotation_center_offset = tilt_pivot;
}

void sprite_t::draw_main(std::uint32_t opacity, render_param_t& figure) {
    // An optional, so that it is made only for an inverted figure yet lasts until both passes are
    // drawn.
    std::optional<graphic::auto_invert_texture01_t> invert;
    if (figure.inverted()) invert.emplace();
    graphic::state_stack_t states;
    // The opaque texels first, writing depth; then the rest blended over
    // them.
    states.render(gpu::kRsAlphaBlendEnable, 1);
    states.render(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    states.render(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    states.render(gpu::kRsAlphaTestEnable, 1);
    // At full opacity an alpha above 128 counts as opaque; below that the bar rises to 247. A
    // pixel of alpha 200 is therefore drawn in the first pass in one case and in the second pass
    // in the other.
    states.render(gpu::kRsAlphaRef, opacity >= 255 ? 0x80 : 0xF7);
    states.render(gpu::kRsAlphaFunc, gpu::kCmpGreater);
    states.render(gpu::kRsZWriteEnable, 1);
    sprite->Draw3D(0);
    sprite->Draw3D(1);
    // The exact opposite of the first test with the same reference, so a pixel passes one of the
    // two and not both. Depth writing is off so that the blended pixels do not hide what is drawn
    // behind them later.
    states.render(gpu::kRsAlphaFunc, gpu::kCmpLessEqual);
    states.render(gpu::kRsZWriteEnable, 0);
    sprite->Draw3D(0);
    sprite->Draw3D(1);
}

void sprite_t::draw(const render_callback_param_t& param, std::uint32_t opacity,
                    render_param_t& figure) {
    // This test also covers draw_main(), which uses the sprite without one of its own.
    if (opacity == 0 || sprite == nullptr) return;
    graphic::state_stack_t fog;
    fog.render(gpu::kRsFogEnable, 0);
    switch (param.phase) {
        case 1:
            // The main picture belongs to phase 1 or, for a late part, to phase 5; the same flag
            // is tested in both places so that it is not drawn twice.
            if (!late) draw_main(opacity, figure);
            break;
        case 3:
            sprite->Draw3D(3);
            break;
        case 5: {
            if (late) draw_main(opacity, figure);
            render_params_t moved;
            // `moved` is read only when render_params() reports success; otherwise the sprite is
            // drawn where place() put it.
            if (figure.has_render_params() && figure.render_params(moved)) {
                // The position and scale are borrowed for a single draw and put back, since later
                // phases draw the same sprite from these fields.
                const float saved[4] = {sprite->position[0], sprite->position[1],
                                        sprite->position[2], sprite->scale_x};
                const float saved_y = sprite->scale_y;
                sprite->position[0] = moved.position.x;
                sprite->position[1] = moved.position.y;
                sprite->position[2] = moved.position.z;
                sprite->scale_x = moved.scale_x;
                sprite->scale_y = moved.scale_y;
                sprite->Draw3D(2);
                sprite->position[0] = saved[0];
                sprite->position[1] = saved[1];
                sprite->position[2] = saved[2];
                sprite->scale_x = saved[3];
                sprite->scale_y = saved_y;
            } else {
                sprite->Draw3D(2);
            }
            break;
        }
        case 6:
            sprite->Draw3D(4);
            break;
        default:
            break;
    }
}

}  // namespace vessik::puppet
