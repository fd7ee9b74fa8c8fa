// The object base, the object list and the motion tracks.
#include "field/field_object.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "core/log.h"
#include "core/process.h"
#include "field/object_shadow.h"
#include "graphics/field/field_environment.h"
#include "script/lua_script.h"
#include "script/script_value_list.h"

namespace ombrel {

namespace {

// Gives field objects their common behaviour and moves them along keyed motion tracks. Objects are
// held in one global list, searched by pointer or id, and tracks in a second one that refers to
// its objects weakly. An active object's Update scales the frame time by its speed and steps its
// own track. That step rebuilds all six value blocks from the track's base values and the keys
// reached so far, then writes them back through the object's setters. Helpers for script easing,
// angles, logging and the shared field environment complete it.
constexpr float kPi = std::numbers::pi_v<float>;

// Yaw of each of the eight directions.
constexpr float kDirectionYaw[8] = {0.0f, kPi / 4,     kPi / 2,     3 * kPi / 4,
                                    kPi,  5 * kPi / 4, 3 * kPi / 2, 7 * kPi / 4};

void Copy(float* to, const float* from, int n) {
    std::copy(from, from + n, to);
}

}  // namespace

CObject::~CObject() = default;

void CObject::ApplyDesc(const SObjectDesc& desc) {
    first_id = desc.first_id;
    second_id = desc.second_id;
    kind = desc.kind;
    // The whole array is copied and its last byte then forced to zero, so the name is terminated
    // even if the description filled it completely. The same holds for the second name.
    std::memcpy(name, desc.name, sizeof name);
    name[sizeof name - 1] = '\0';
    std::memcpy(second_name, desc.second_name, sizeof second_name);
    second_name[sizeof second_name - 1] = '\0';
    direction_mode = desc.direction_mode;
    scale_factor = desc.scale_factor;
    shadow_radius = desc.shadow_radius;
    shadow_lift = desc.shadow_lift;
    height_offset = desc.height_offset;
    height = desc.height;
}

// The base has nothing to read, so it logs the class name and succeeds.
bool CObject::Load(const char*) {
    log_printf("%s Loading.", ClassName());
    return true;
}

// The height offset is added after scaling: factor 2, height 8 and offset 1 give 17. The result
// points into the object and is overwritten by the next call.
const float* CObject::GetCollisionSize() {
    collision_size_[0] = scale_factor * shadow_radius;
    collision_size_[1] = scale_factor * height + height_offset;
    collision_size_[2] = 0.0f;
    return collision_size_;
}

void CObject::SetPosition(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetPosition(v);
}
void CObject::SetPosition(const float* v) {
    Copy(position, v, 3);
}
void CObject::SetOffset(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetOffset(v);
}
void CObject::SetOffset(const float* v) {
    Copy(offset, v, 3);
}
void CObject::SetScale(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetScale(v);
}
void CObject::SetScale(const float* v) {
    Copy(scale, v, 3);
}
void CObject::SetPivot(float pitch, float yaw, float roll) {
    // Kept as it is: the three-value form beside SetPivot goes to the
    // rotation (scripts and objects rely on it).
    const float v[3] = {pitch, yaw, roll};
    SetRotation(v);
}
void CObject::SetPivot(const float* v) {
    Copy(pivot, v, 3);
}
// The arguments start with yaw, but the stored order is pitch, yaw, roll. SetYaw and GetYaw depend
// on yaw being at index 1.
void CObject::SetRotation(float yaw, float pitch, float roll) {
    const float v[3] = {pitch, yaw, roll};
    SetRotation(v);
}
void CObject::SetRotation(const float* v) {
    Copy(rotation, v, 3);
}
void CObject::SetColor(float r, float g, float b, float a) {
    const float v[4] = {r, g, b, a};
    SetColor(v);
}
void CObject::SetColor(const float* v) {
    Copy(color, v, 4);
}

// Pitch and roll are read back and passed on, so only the yaw changes.
void CObject::SetYaw(float yaw) {
    const float* r = GetRotation();
    SetRotation(yaw, r[0], r[2]);
}

void CObject::SetDirection(int d) {
    // A negative d wraps into the table as well (-1 is direction 7).
    SetYaw(kDirectionYaw[((d % 8) + 8) % 8]);
}

float CObject::GetYaw() {
    return GetRotation()[1];
}
int CObject::GetDirection() {
    return YawToDirection(GetYaw());
}
void CObject::SetAnimation(const char*, int, double) {}
double CObject::GetAnimationLength(const char*) {
    return 0.0;
}
bool CObject::HasAnimation(const char*) {
    return false;
}
void CObject::Draw(int, int) {}

void CObject::DrawShadow() {
    DrawObjectShadow(*this);
}

void CObject::StepOwnTrack(double step) {
    // Written this way round so that NaN is turned away along with zero and negative steps.
    if (!(step > 0.0)) return;
    // Holding a shared pointer keeps the object alive through the step, even if an easing script
    // takes it off the list.
    const ObjectPtr self = FindObjectShared(this);
    StepMotionTrack(self ? self.get() : nullptr, step);
}

void CObject::Update(double frame_time) {
    if ((flags & kObjectActive) == 0) return;
    // Speed stretches the track's time, so at speed 0 the track stands still without being
    // removed.
    StepOwnTrack(frame_time * GetSpeed());
}

std::vector<ObjectPtr>& ObjectList() {
    static std::vector<ObjectPtr> list;
    return list;
}

ObjectPtr FindObjectShared(const CObject* object) {
    for (const ObjectPtr& entry : ObjectList()) {
        if (entry.get() == object) return entry;
    }
    return {};
}

// With duplicate ids the earliest entry in the list wins; an unknown id gives an empty pointer.
ObjectPtr FindObjectById(std::int32_t id) {
    for (const ObjectPtr& entry : ObjectList()) {
        if (entry && entry->id == id) return entry;
    }
    return {};
}

void SetObjectLink(CObject* object, std::size_t index, std::int32_t id) {
    // Grows the list just far enough and fills the gap with 0: setting index 3 in a list of one
    // adds entries 1 to 3 before the id is stored.
    if (object->link_ids.size() < index + 1) object->link_ids.resize(index + 1, 0);
    object->link_ids[index] = id;
}

std::vector<SMotionTrack>& MotionTracks() {
    static std::vector<SMotionTrack> tracks;
    return tracks;
}

namespace {

std::vector<SMotionTrack>::iterator FindTrack(const CObject* object) {
    auto& tracks = MotionTracks();
    return std::find_if(tracks.begin(), tracks.end(), [object](const SMotionTrack& track) {
        // A track whose object has died locks to null and so matches no living object.
        return track.object.lock().get() == object;
    });
}

// The six value blocks of a track or an object, in key-type order 7 to 12.
struct Values {
    float v[6][4];
    // How many of the four floats each block uses; only the last one, colour, uses all of them.
    static constexpr int kCount[6] = {3, 3, 3, 3, 3, 4};
};

Values FromTrack(const SMotionTrack& t) {
    Values r{};
    Copy(r.v[0], t.position, 3);
    Copy(r.v[1], t.offset, 3);
    Copy(r.v[2], t.scale, 3);
    Copy(r.v[3], t.pivot, 3);
    Copy(r.v[4], t.rotation, 3);
    Copy(r.v[5], t.color, 4);
    return r;
}

Values FromObject(CObject* o) {
    Values r{};
    Copy(r.v[0], o->GetPosition(), 3);
    Copy(r.v[1], o->GetOffset(), 3);
    Copy(r.v[2], o->GetScale(), 3);
    Copy(r.v[3], o->GetPivot(), 3);
    Copy(r.v[4], o->GetRotation(), 3);
    Copy(r.v[5], o->GetColor(), 4);
    return r;
}

}  // namespace

// The pointer leads into the track vector and is good only until a track is added or erased.
SMotionTrack* FindMotionTrack(const CObject* object) {
    const auto it = FindTrack(object);
    return it == MotionTracks().end() ? nullptr : &*it;
}

bool EraseMotionTrack(const CObject* object) {
    const auto it = FindTrack(object);
    if (it == MotionTracks().end()) return false;
    MotionTracks().erase(it);
    return true;
}

// Returns whether a track was stepped, which is also true for the step that ends it. A track
// without keys is erased at once. The track's base values are never changed here: each step
// replays all started keys from them, so the result depends on the clock and not on how the frames
// fell.
bool StepMotionTrack(CObject* object, double step) {
    SMotionTrack* track = FindMotionTrack(object);
    if (track == nullptr) return false;
    if (track->keys.empty()) {
        EraseMotionTrack(object);
        return false;
    }
    const double previous = track->clock;
    track->clock += step;
    Values base = FromTrack(*track);
    Values current = base;
    bool ended = false;
    for (const SMotionKey& key : track->keys) {
        // Keys that have not started are skipped, not taken as the end of the list, so the keys
        // need not be sorted by start. Their order still matters, since each one builds on those
        // before it.
        if (!(key.start < track->clock)) continue;
        // True in just one step, the one whose span holds the start. With steps of 0.5, a key at
        // 0.5 is passed over by the step from 0 to 0.5 and fires in the step from 0.5 to 1.
        // Switches, sounds of state and animations must not repeat, so they test this.
        const bool crossed = !(key.start < previous);
        // A key without a duration counts as complete as soon as it starts, which also avoids
        // dividing by zero.
        double p = key.duration > 0.0 ? (track->clock - key.start) / key.duration : 1.0;
        p = std::clamp(p, 0.0, 1.0);
        const auto ease = [&key](double x) {
            return key.ease != nullptr ? key.ease(x) : CallEasingScript(key.ease_script, x);
        };
        const float v = ease(p);
        // The weight at the key's end, which may differ from 1. An easing that comes back to 0
        // leaves later keys starting from the old value.
        const float w = ease(1.0);
        switch (key.type) {
            case 1:
                // Only noted here: erasing the track now would destroy the keys being looped over,
                // and this step's values must still be written.
                ended = true;
                break;
            case 2:
                if (crossed) object->SetSpeed(key.number);
                break;
            case 3:
            case 4:
            case 5:
                if (crossed) {
                    // Types 3, 4 and 5 stand for flag bits 1, 2 and 4; the key's byte sets or
                    // clears the bit.
                    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (key.type - 3));
                    object->flags = key.byte != 0 ? (object->flags | bit) : (object->flags & ~bit);
                }
                break;
            case 6:
                // A negative index would turn into a huge one in the cast, so it is ignored.
                if (crossed && key.link[0] >= 0) {
                    SetObjectLink(object, static_cast<std::size_t>(key.link[0]), key.link[1]);
                }
                break;
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
            case 12: {
                const int block = key.type - 7;
                for (int i = 0; i < Values::kCount[block]; ++i) {
                    const float value = key.values[i];
                    // NaN marks a component that the key leaves alone.
                    if (std::isnan(value)) continue;
                    const float b = base.v[block][i];
                    // Take a base of 0, a key to 10 over the first second and a key to 20 over the
                    // next. At 1.5 s the first has set both values to 10, and the second, half
                    // done, gives 10 + (20 - 10) * 0.5 = 15. The base holds the end value, so a
                    // later key starts from there even while an earlier one is still running.
                    current.v[block][i] = b + (value - b) * v;
                    base.v[block][i] = b + (value - b) * w;
                }
                break;
            }
            case 13:
                if (crossed) {
                    object->ClearAnimation();
                    // The time since the key's start is passed along: a key at 1.0 reached at 1.03
                    // hands over 0.03.
                    object->SetAnimation(key.animation.c_str(), key.byte, track->clock - key.start);
                }
                break;
            case 14:
                if (crossed) object->SaveState();
                break;
            case 15:
                // Runs in every step after its start, not just once, because each step begins
                // again from the track's base. The object's values then replace what earlier keys
                // built up, and later keys go on from them.
                object->RestoreState();
                current = FromObject(object);
                base = current;
                break;
            default:
                break;
        }
    }
    object->SetPosition(current.v[0]);
    object->SetOffset(current.v[1]);
    object->SetScale(current.v[2]);
    object->SetPivot(current.v[3]);
    object->SetRotation(current.v[4]);
    object->SetColor(current.v[5]);
    if (ended) EraseMotionTrack(object);
    return true;
}

// An empty name, no script host or a failed call falls back to linear progress. A call that
// succeeds but returns no number gives 0 instead.
float CallEasingScript(const std::string& name, double p) {
    if (name.empty()) return static_cast<float>(p);
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return static_cast<float>(p);
    ScriptValueList args;
    args.AddNumber(p);
    ScriptValueList results;
    if (!host->CallGlobalFunction(name.c_str(), &results, 1, &args)) {
        return static_cast<float>(p);
    }
    if (results.size() >= 1 && results.entries()[0].type == ScriptValueList::kNumber) {
        return static_cast<float>(results.entries()[0].number);
    }
    return 0.0f;
}

int YawToDirection(float yaw) {
    const float degrees = WrapPeriodic(yaw * 57.295776f, 360.0f);
    // Adding half a sector centres each direction on its angle, so direction 0 covers 337.5 to
    // 22.5 degrees. For 350 degrees, 372.5 / 45 truncates to 8, and the remainder brings that back
    // to 0.
    return static_cast<int>((degrees + 22.5f) / 45.0f) % 8;
}

float WrapPeriodic(float value, float period) {
    // Lifts a negative value by enough whole periods to make it non-negative, since fmod keeps the
    // sign. With period 360, -370 gains 720 and becomes 350. The period must not be zero.
    if (value < 0.0f) value += (1.0f - std::trunc(value / period)) * period;
    return std::fmod(value, period);
}

bool IsProcessNamed(const CProcess* process, const char* text) {
    return process != nullptr && text != nullptr && std::strcmp(process->Name(), text) == 0;
}

void DebugMessage(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The finished text goes through %s, so percent signs in it are not taken for a format again.
    // Text beyond 4095 characters is cut off.
    log_printf("%s", buffer);
}

SFieldEnvironment& FieldEnvironment() {
    // One instance for the whole program, made on first use; callers change it through the
    // reference.
    static SFieldEnvironment environment;
    return environment;
}

}  // namespace ombrel
