// Sprite and model figures of a field scene.
#include "field/figure_objects.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_scene.h"
#include "graphics/sprites/sprite_player.h"
#include "platform/gpu/math.h"
#include "vlib/path_table.h"

namespace ombrel {

namespace {

// Creates the sprite and model figures of a scene, and turns their position, rotation, colour and
// requested animation into what the graphics classes draw. SetAnimation stores the request and
// calls Update with a negated start time; Update resolves the request, compares it with the
// animation now playing, and switches when they differ. A sprite picks its picture from the angle
// between its yaw and the camera, while a model gets a world matrix. Draw relies on the values the
// last Update left in the sprite. CreateObject puts loaded figures into the object list, through
// which the field draws them.
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegrees = 57.295776f;

// Holds the texture reduction divisor for one load and sets it back to 1.
struct ReducedTextures {
    ReducedTextures() { TextureReduceDivisor = std::max<std::uint32_t>(1, FieldReduceDivisor()); }
    // Writes 1 and not the earlier value, so these scopes must not be nested.
    ~ReducedTextures() { TextureReduceDivisor = 1; }
};

// Deleter for the model's shared pointer, since maps are given back through Release.
void ReleaseMap(CFieldMap* map) {
    if (map != nullptr) map->Release();
}

// Cuts at 31 characters, the same limit the 32-byte buffer in CSpriteObj::Update puts on names
// with a direction number.
std::string Truncated(const std::string& text) {
    return text.substr(0, 31);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // The size test comes first, so the comparison covers both strings in full and a mere prefix
    // does not match.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

// Packs (r, g, b, a) with alpha in the top byte, clamping and rounding the components: (1, 0.5, 0,
// 1) gives 0xFFFF8000, as 0.5 becomes 127.5 + 0.5 = 128.
std::uint32_t ColorToArgb(const float* color) {
    const auto byte = [](float c) -> std::uint32_t {
        if (c >= 1.0f) return 255;
        if (c <= 0.0f) return 0;
        return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
    };
    return byte(color[3]) << 24 | byte(color[0]) << 16 | byte(color[1]) << 8 | byte(color[2]);
}

// Chooses the picture number and mirroring for a view angle d in degrees, which Update keeps in
// [0, 360). Modes 2, 4 and 8 reuse pictures by mirroring them for d below 180; the negative modes
// never mirror.
SpriteFacing SpriteDirection(int mode, float d) {
    // The cast drops the fraction, which gives sectors centred on multiples of 45: d = 90 gives
    // 112.5 / -45 = -2.5, so k is -2.
    const int k = static_cast<int>((d + 22.5f) / -45.0f);
    switch (mode) {
        case 1:
            return {1, false};
        case -1:
            return {0, false};
        case 2:
            return {1, d < 180.0f};
        case -2:
            return {d >= 180.0f && d < 360.0f ? 7 : 1, false};
        case 4:
            // Four quarters from two pictures: 45 gives 3 mirrored, 135 gives 1 mirrored, 225
            // gives 1 and 315 gives 3.
            return {(d < 90.0f || d >= 270.0f) ? 3 : 1, d < 180.0f};
        case -4:
            return {d < 90.0f ? 5 : d < 180.0f ? 7 : d < 270.0f ? 1 : 3, false};
        case 8: {
            // k runs 0 to -8 around the circle.
            static constexpr int kNumbers[9] = {4, 3, 2, 1, 0, 1, 2, 3, 4};
            // Index 8 covers 337.5 and up and holds the same number as index 0, closing the
            // circle. For d = 90 this picks 2 mirrored, for d = 270 it picks 2 unmirrored.
            const int number = kNumbers[std::clamp(-k, 0, 8)];
            return {number, d < 180.0f && number >= 1 && number <= 3};
        }
        case -8: {
            static constexpr int kNumbers[9] = {4, 5, 6, 7, 0, 1, 2, 3, 4};
            // The same sectors with separate pictures for both sides: 90 gives 6 and 270 gives 2.
            return {kNumbers[std::clamp(-k, 0, 8)], false};
        }
        default:
            return {0, false};
    }
}

// Pulls an angle in radians to a fixed value near the closest multiple of 45 degrees, mostly on
// the side where the last result lay. This keeps a figure from flipping while the view hovers at a
// boundary: after 179, an angle of 183 still gives 179, so the mirroring for d below 180 holds. It
// changes once the angle leaves the band, above 200.
float SnapViewAngle(float angle, float last) {
    const int e = static_cast<int>(angle * kDegrees);
    const int f = static_cast<int>(last * kDegrees);
    int snapped;
    // This band spans the wrap at 0, so the last angle decides between 1 and 359, which lie on
    // different sides of the mirror test.
    if (e < 21 || e > 339) {
        snapped = f <= 179 ? 1 : 359;
    } else if (e >= 25 && e <= 65) {
        // A last angle of 100 gives 46 here and one of 10 gives 44.
        snapped = (f >= 45 && f <= 224) ? 46 : 44;
    } else if (e >= 70 && e <= 110) {
        // Around 90 the result does not depend on the last angle, nor does it around 270.
        snapped = 91;
    } else if (e >= 115 && e <= 155) {
        snapped = (f >= 135 && f <= 314) ? 136 : 134;
    } else if (e >= 160 && e <= 200) {
        snapped = f >= 180 ? 181 : 179;
    } else if (e >= 205 && e <= 245) {
        snapped = (f >= 45 && f <= 224) ? 224 : 226;
    } else if (e >= 250 && e <= 290) {
        snapped = 269;
    } else if (e >= 295 && e <= 335) {
        snapped = (f >= 135 && f <= 314) ? 314 : 316;
    } else {
        return angle;  // between the bands the angle stays as it is
    }
    return static_cast<float>(snapped) / kDegrees;
}

CSpriteObj::~CSpriteObj() = default;

void CSpriteObj::Unload() {
    sprite.reset();
}

bool CSpriteObj::Load(const char* sprite_name) {
    Unload();
    std::unique_ptr<ISprite> made;
    {
        const ReducedTextures reduced;
        made = CreateSprite(sprite_name != nullptr ? sprite_name : "", 0);
    }
    // The old sprite is already gone, so after a failure the object has none and Update and Draw
    // return early.
    if (!made) return false;
    sprite = std::shared_ptr<ISprite>(std::move(made));
    // This object advances and draws the sprite, not the sprite list.
    sprite->owner_managed = 1;
    // Sets the figure's size in the world: 80 picture pixels make 2 units at scale 1. Draw uses
    // the value to cancel the camera's own ratio.
    sprite->pixels_per_unit = 40.0f;
    // Matches the group the field asks for when it draws the object list; with another value Draw
    // would return early.
    draw_group = 1;
    return true;
}

void CSpriteObj::SetAnimation(const char* animation, int loop, double start) {
    requested_animation = animation != nullptr ? animation : "";
    // Gives 9 for a single run and 25 for a loop. It must precede Update, which passes these flags
    // on when it switches the animation.
    if (sprite) sprite->play_flags = 9u + 16u * static_cast<std::uint32_t>(loop != 0);
    // A negative time makes the step 0 and its absolute value the start time, so the switch
    // happens without advancing the clock by a frame. On an inactive object the request waits for
    // a later Update.
    Update(-start);
}

double CSpriteObj::GetAnimationLength(const char* animation) {
    if (!sprite || sprite->data == nullptr) return 0.0;
    const SpriteAnimation* entry =
        sprite->FindAnimationEntry(animation != nullptr ? animation : sprite->animation_name);
    // Durations are held in milliseconds: 1500 gives 1.5 seconds. An unknown name gives 0.
    return entry != nullptr ? entry->total_duration * 0.001 : 0.0;
}

bool CSpriteObj::HasAnimation(const char* animation) {
    return sprite && sprite->data != nullptr && animation != nullptr &&
           sprite->FindAnimationEntry(animation) != nullptr;
}

void CSpriteObj::Update(double frame_time) {
    if ((flags & kObjectActive) == 0 || !sprite) return;
    const double start = std::fabs(frame_time);
    // Negative times come from SetAnimation and must not run the track or the sprite backwards.
    const double step = std::max(frame_time, 0.0) * GetSpeed();
    // Runs before anything is read below, so position, rotation and colour keys show in the same
    // update.
    StepOwnTrack(step);

    const float yaw = GetYaw();
    // Wrapping the difference again handles the pass through zero: a yaw of 10 degrees with the
    // camera at 350 gives -340, which becomes 20.
    const float view = WrapPeriodic(
        WrapPeriodic(yaw, kTwoPi) - WrapPeriodic(FieldEnvironment().camera[3], kTwoPi), kTwoPi);
    // The result is kept as the last angle of the next call, which is what makes the snapping hold
    // its side.
    last_view_angle = SnapViewAngle(view, last_view_angle);
    const float d = WrapPeriodic(last_view_angle * kDegrees, 360.0f);

    std::string animation;
    bool mirror;
    const std::size_t n = requested_animation.size();
    // A name whose last but one character is a percent sign takes the direction number: "walk_%d"
    // with number 3 becomes "walk_3".
    if (n >= 2 && requested_animation[n - 2] == '%') {
        const SpriteFacing facing = SpriteDirection(direction_mode, d);
        char text[32];
        std::snprintf(text, sizeof text, requested_animation.c_str(), facing.number);
        animation = text;
        mirror = facing.mirror;
    } else {
        animation = Truncated(requested_animation);
        // A name without a number has one picture for the whole circle, mirrored for the half
        // below 180 degrees.
        mirror = d < 180.0f;
    }
    SetYaw(yaw);

    if (!animation.empty() && !SameIgnoringCase(animation, current_animation)) {
        // Only the direction changed: the new picture goes on at the time
        // the old one had reached.
        const bool turn_only = !current_animation.empty() &&
                               animation.size() == current_animation.size() &&
                               animation.size() >= 2 &&
                               SameIgnoringCase(animation.substr(0, animation.size() - 2),
                                                current_animation.substr(0, animation.size() - 2));
        // Names of equal length that differ in their last two characters at most count as a turn:
        // going from "walk_3" to "walk_2" keeps the time reached, while "walk_3" to "jump_3"
        // begins at the start time.
        const double at = turn_only ? sprite->animation_time : start;
        sprite->SetAnimation(animation, sprite->play_flags, at);
        current_animation = animation;
    }
    // Both hooks are replaced on each update before the sprite advances, so a callback set on it
    // elsewhere does not last.
    sprite->on_event = [](ISprite&, std::uint8_t) { return true; };
    sprite->on_advance = [](ISprite&, double) { return true; };
    // Changes the mirror bit alone and keeps the loop setting made by SetAnimation.
    sprite->play_flags = mirror ? (sprite->play_flags | ISprite::kMirrorX)
                                : (sprite->play_flags & ~ISprite::kMirrorX);
    sprite->Advance(step);
    sprite->position[0] = position[0] + offset[0];
    sprite->position[1] = position[1] + offset[1] + height_offset;
    sprite->position[2] = position[2] + offset[2];
    sprite->scale_x = scale[0] * scale_factor;
    sprite->scale_y = scale[1] * scale_factor;
    sprite->color = ColorToArgb(color);
}

void CSpriteObj::Draw(int sub_pass, int group) {
    if ((flags & kObjectVisible) == 0 || !sprite || draw_group != group) return;
    // The 3D draw divides the part sizes by the camera's pixels per unit; a
    // field figure is as large as its own pixels per world unit make it, so
    // its scale carries the ratio while it draws.
    const float scale_x = sprite->scale_x, scale_y = sprite->scale_y;
    const float camera_unit = d3d_app != nullptr ? d3d_app->pixels_per_unit : 0.0f;
    // Without a usable camera ratio the sprite keeps its plain scale. With 80 for the camera and
    // 40 for the sprite, the scale doubles and the later division by 80 leaves the size set by 40.
    if (std::isfinite(camera_unit) && camera_unit > 0 && sprite->pixels_per_unit > 0) {
        sprite->scale_x *= camera_unit / sprite->pixels_per_unit;
        sprite->scale_y *= camera_unit / sprite->pixels_per_unit;
    }
    DrawSubPass(sub_pass);
    // Draw runs several times a frame, so an unrestored scale would be multiplied again by each
    // sub-pass.
    sprite->scale_x = scale_x;
    sprite->scale_y = scale_y;
}

// An opaque sprite draws the sub-pass it is asked for. A faded one leaves out sub-pass 0, which
// the field runs with alpha test and depth writing for solid pixels, and draws both 0 and 1 in the
// translucent sub-pass instead.
void CSpriteObj::DrawSubPass(int sub_pass) {
    const bool opaque = (sprite->color >> 24) == 255;
    if (opaque) {
        sprite->Draw3D(sub_pass);
    } else if (sub_pass == 1) {
        sprite->Draw3D(0);
        sprite->Draw3D(1);
    } else if (sub_pass != 0) {
        sprite->Draw3D(sub_pass);
    }
}

CModelObj::~CModelObj() = default;

void CModelObj::Unload() {
    model.reset();
}

bool CModelObj::Load(const char* model_name) {
    Unload();
    std::shared_ptr<CFieldMap> holder(new CFieldMap, ReleaseMap);
    const std::string path = CPathTable::Get(path_category::kMesh, model_name ? model_name : "");
    CModel* loaded;
    {
        const ReducedTextures reduced;
        const std::unique_ptr<CXFileExtend> extend = LoadXFileExtend(path.c_str());
        loaded = holder->Load(path.c_str(), extend.get(), nullptr, nullptr, false, 0x110);
    }
    if (loaded == nullptr) return false;
    // CModelObj::Update steps this model with the object's own speed, so automatic updating is
    // switched off.
    loaded->flags &= ~kModelAutoUpdate;
    model = std::move(holder);
    return true;
}

void CModelObj::SetAnimation(const char* animation, int loop, double start) {
    requested_animation = animation != nullptr ? animation : "";
    if (model && model->model != nullptr && model->model->object != nullptr) {
        std::uint32_t& bits = model->model->object->flags;
        constexpr std::uint32_t kPlayOnce = 1u << 28;
        // The bit means play once, so it is the reverse of the loop argument.
        bits = loop != 0 ? (bits & ~kPlayOnce) : (bits | kPlayOnce);
    }
    Update(-start);
}

double CModelObj::GetAnimationLength(const char* animation) {
    if (!model || model->model == nullptr || model->model->object == nullptr) return 0.0;
    D3DObject* object = model->model->object;
    // A null name asks for the period of index -1 instead of searching.
    return object->GetAnimationPeriod(animation != nullptr ? object->FindAnimation(animation) : -1);
}

bool CModelObj::HasAnimation(const char* animation) {
    return model && model->model != nullptr && model->model->object != nullptr &&
           animation != nullptr && model->model->object->FindAnimation(animation) >= 0;
}

namespace {

// Carries the packed colour through the untyped data pointer of the mesh enumeration.
struct ColourContext {
    std::uint32_t argb;
};

int SetContainerColour(void*, ObjectFrame*, D3DMesh* container, void* data) {
    SetMeshColour(container, static_cast<ColourContext*>(data)->argb);
    return 1;
}

}  // namespace

void CModelObj::Update(double frame_time) {
    if ((flags & kObjectActive) == 0 || !model || model->model == nullptr) return;
    CModel* m = model->model;
    const double start = std::fabs(frame_time);
    const double step = std::max(frame_time, 0.0) * GetSpeed();
    StepOwnTrack(step);
    D3DObject* object = m->object;
    if (object != nullptr && object->controller && !requested_animation.empty() &&
        requested_animation != current_animation) {
        // The first animation starts at once; later ones blend in with a fade of 0.2.
        const double fade = current_animation.empty() ? 0.0 : 0.2;
        const std::int32_t index = object->FindAnimation(requested_animation.c_str());
        // An unknown name is turned into a failure code so that it shares the log line below.
        const gpu::Hresult hr = index < 0 ? gpu::kErrFail : object->SetAnimation(index, fade);
        if (gpu::Failed(hr)) {
            // The current animation stays unchanged here, so the switch is tried and logged again
            // on the next update while the request stands.
            log_printf("D3DObject::SetAnimation:%s \"%s:%s\"", gpu::ResultName(hr),
                       name[0] != '\0' ? name : "(no name)", requested_animation.c_str());
        } else {
            // Moves the new animation to its start time: SetAnimation with 0.5 arrives here with
            // start 0.5 and a step of 0.
            if (start > 0) CModel::Update(m, nullptr, start);
            current_animation = requested_animation;
        }
    }
    if (object != nullptr) object->event_callback = nullptr;

    const gpu::Matrix s = gpu::MatrixScaling(scale[0] * scale_factor, scale[1] * scale_factor,
                                             scale[2] * scale_factor);
    // Adds half a turn to the yaw, and reorders the stored (pitch, yaw, roll) to the yaw, pitch,
    // roll arguments.
    const gpu::Matrix r =
        gpu::MatrixRotationYawPitchRoll(rotation[1] + 3.1415927f, rotation[0], rotation[2]);
    const gpu::Matrix to_pivot = gpu::MatrixTranslation(-pivot[0], -pivot[1], -pivot[2]);
    const gpu::Matrix from_pivot = gpu::MatrixTranslation(pivot[0], pivot[1], pivot[2]);
    const gpu::Matrix t = gpu::MatrixTranslation(
        position[0] + offset[0], position[1] + offset[1] + height_offset, position[2] + offset[2]);
    // The left factor acts first: move the pivot to the origin, rotate, move back, then place in
    // the world.
    const gpu::Matrix placed =
        gpu::MatrixMultiply(gpu::MatrixMultiply(gpu::MatrixMultiply(to_pivot, r), from_pivot), t);
    // Scaling comes before the pivot, so the pivot is measured in scaled units. At scale 2 with
    // pivot x = 1, the model point x = 0.5 lands on the pivot and stays there as the model turns.
    m->SetWorldMatrix(gpu::MatrixMultiply(s, placed));

    if (object != nullptr && object->frame_root != nullptr) {
        ColourContext colour{ColorToArgb(color)};
        EnumMeshContainers(nullptr, object->frame_root, SetContainerColour, &colour);
    }
    // With a step of 0, as after SetAnimation, this applies the new placement without moving the
    // animation on.
    CModel::Update(m, nullptr, step);
}

// Makes a sprite or model figure, loads it and adds it to the object list. Other kinds and failed
// loads give an empty pointer and leave the list as it was.
ObjectPtr CreateObject(int kind, const char* name) {
    ObjectPtr object;
    if (kind == kKindSprite) {
        object = std::make_shared<CSpriteObj>();
    } else if (kind == kKindModel) {
        object = std::make_shared<CModelObj>();
    } else {
        return {};
    }
    SObjectDesc desc;
    desc.kind = kind;
    object->ApplyDesc(desc);
    if (!object->Load(name)) return {};
    if (kind == kKindModel) {
        auto* model = static_cast<CModelObj*>(object.get());
        // Has to follow the successful Load, because the model pointer is empty before it.
        model->model->model->flags &= ~kModelGlobalClock;
    }
    // The list shares ownership, so the figure lives on when the caller drops the returned
    // pointer.
    ObjectList().push_back(object);
    return object;
}

}  // namespace ombrel
