// Object animation: the per-frame update in fixed steps, switching sets with
// a cross-fade over two tracks, the event lists with their sound keys, the
// conversion of sets into sets with callback keys, and duplication.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/device_log.h"
#include "graphics/device/model_sounds.h"
#include "graphics/device/object_workers.h"
#include "platform/gpu/d3dx_hierarchy.h"
#include "platform/gpu/x_file.h"
#include "platform/win/code_page.h"
#include "vlib/path_table.h"

namespace {

// Plays the animations of loaded objects and calls out when their events are passed.
// AddAnimationEvents parses event lists into event_map, and AssignEvent rebuilds the controller's
// sets so that an event becomes a callback key pointing into those lists. Update then advances the
// controller, which calls D3DObjectHandler, and that leads to HandleEvent, where a sound is played
// or the user callback is called. SetAnimation alternates between tracks 0 and 1, while
// current_track and track_active tell which one may raise events. A new list takes effect when the
// sets are next converted, and Duplicate gives a copy its own sets.
constexpr double kStep = 1.0 / 30.0;

// Goes through memcpy because an event record may start at an address that is not aligned for a
// 32-bit read.
std::uint32_t ReadU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Converts every set of the controller into a set with one callback key per
// event of its list and an end key. Sets that fail stay as they were.
void ConvertSets(gpu::AnimationController* controller,
                 std::map<std::string, AnimationEventList>* event_map, bool rebuild) {
    // Replacements are collected here and applied after the loop, because the loop walks the
    // controller by index. The references also keep each old set alive until it has been
    // unregistered.
    std::vector<std::pair<gpu::Ref<gpu::AnimationSet>, gpu::Ref<gpu::AnimationSet>>> replaced;
    for (std::uint32_t i = 0; i < controller->GetNumAnimationSets(); ++i) {
        gpu::Ref<gpu::AnimationSet> set;
        if (gpu::Failed(controller->GetAnimationSet(i, set.Put()))) continue;
        gpu::PlaybackType playback = set->GetPlaybackType();
        const double ticks = set->GetSourceTicksPerSecond();
        const double period = set->GetPeriod();
        std::vector<gpu::KeyCallback> keys;
        if (event_map) {
            if (auto it = event_map->find(set->GetName()); it != event_map->end()) {
                playback = gpu::PlaybackType(it->second.playback);
                // The key stores the address of the event's kind, so the list's vector must not
                // grow or be freed while a set made from it is in use. A set without a list keeps
                // its own playback type and gets just the end key.
                for (AnimationEvent& e : it->second.events)
                    keys.push_back({float(e.time), &e.kind});
            }
        }
        // The end key has null data, which is how HandleEvent recognises it, and lies one step
        // before the end. With a period of 2 s and 4800 ticks per second it is at (2 - 1/30) *
        // 4800 = 9440.
        keys.push_back({float((period - kStep) * ticks), nullptr});
        gpu::CompressedAnimationData data;
        // A set that is already compressed hands out its data as it is; only a first conversion
        // has to compress.
        const gpu::Hresult hr =
            rebuild ? set->GetCompressedData(&data) : set->Compress(0, 0.0f, nullptr, &data);
        if (gpu::Failed(hr)) continue;
        gpu::Ref<gpu::AnimationSet> made;
        if (gpu::Failed(gpu::CreateCompressedAnimationSet(set->GetName(), ticks, playback, data,
                                                          std::uint32_t(keys.size()), keys.data(),
                                                          made.Put())))
            continue;
        replaced.emplace_back(set, made);
    }
    // The old sets all leave before the first new one enters, so sets of the same name are not
    // registered side by side and the controller needs no spare room.
    for (auto& [old_set, new_set] : replaced) controller->UnregisterAnimationSet(old_set.Get());
    for (auto& [old_set, new_set] : replaced) controller->RegisterAnimationSet(new_set.Get());
}

}  // namespace

// The kind and value of an event are what the callback data points at.
static_assert(offsetof(AnimationEvent, value) == offsetof(AnimationEvent, kind) + 4);

// Reports success whatever the event did, so an event cannot make the controller's advance fail.
gpu::Hresult D3DObjectHandler::HandleCallback(std::uint32_t track, void* data) {
    owner_->HandleEvent(track, data);
    return gpu::kOk;
}

// Works in three stages, each marking work for the next: advancing the animation or rebuilding the
// root both set kObjectUpdateFrames, and the last stage clears it. Code that changes translation,
// scale or rotation has to set kObjectRebuildRoot, or root_transform keeps its old value.
std::int32_t D3DObject::Update(double dt) {
    // The force flag lets a pose be applied even when dt is 0, for example right after
    // SetAnimation.
    if (controller && (dt > 0 || (flags & kObjectForceAnimation))) {
        AdvanceAnimation(dt);
        flags = (flags & ~kObjectForceAnimation) | kObjectUpdateFrames;
    }
    if (flags & kObjectRebuildRoot) {
        // The factors apply from the innermost outwards: base matrix, scale, rotation about y, x
        // and z, then translation. Scaling after the rotations would stretch the object along the
        // wrong axes.
        root_transform = gpu::MatrixMultiply(
            gpu::MatrixMultiply(
                gpu::MatrixMultiply(
                    gpu::MatrixMultiply(
                        gpu::MatrixMultiply(base_matrix,
                                            gpu::MatrixScaling(scale.x, scale.y, scale.z)),
                        gpu::MatrixRotationY(rotation.y)),
                    gpu::MatrixRotationX(rotation.x)),
                gpu::MatrixRotationZ(rotation.z)),
            gpu::MatrixTranslation(translation.x, translation.y, translation.z));
        flags = (flags & ~kObjectRebuildRoot) | kObjectUpdateFrames;
    }
    if (flags & kObjectUpdateFrames) {
        UpdateFrameMatrices(frame_root, root_transform);
        flags &= ~kObjectUpdateFrames;
    }
    return 0;
}

// Splits dt so that no single advance is longer than kStep, the same distance that separates the
// end key from a set's end. For dt = 0.05 this gives one step of 0.0333 and a rest of 0.0167.
void D3DObject::AdvanceAnimation(double dt) {
    if (!controller) return;
    animation_time += dt;
    const double rest = std::fmod(dt, kStep);
    const auto steps = static_cast<std::int64_t>((dt - rest) / kStep);
    for (std::int64_t i = 0; i < steps; ++i) controller->AdvanceTime(kStep, handler.get());
    // Runs even when the rest is 0, so a forced update with dt = 0 still makes the controller
    // evaluate the pose.
    controller->AdvanceTime(rest, handler.get());
}

// Starts the set on the track that is not current and either cuts to it or fades over to it. The
// object's own fields change only at the end, so after a failure current_set and current_track
// still name the previous animation.
gpu::Hresult D3DObject::SetAnimation(std::int32_t index, double transition) {
    gpu::Hresult hr = gpu::kErrFail;
    const auto fail = [&](gpu::Hresult result) {
        log_printf("%s: %s \"%s:%d\"", "D3DObject::SetAnimation", DeviceResultText(result),
                   name.empty() ? "(no name)" : name.c_str(), index);
        return result;
    };
    if (!controller) return fail(hr);
    gpu::AnimationController& c = *controller;
    const double now = c.GetTime();
    const std::uint32_t old_track = std::uint32_t(current_track);
    // Flips between 0 and 1, the two tracks that track_active has room for.
    const std::uint32_t new_track = old_track ^ 1;
    double period = 0;
    {
        gpu::Ref<gpu::AnimationSet> set;
        if (gpu::Failed(hr = c.GetAnimationSet(std::uint32_t(index), set.Put()))) return fail(hr);
        if (gpu::Failed(hr = c.SetTrackAnimationSet(new_track, set.Get()))) return fail(hr);
        period = set->GetPeriod();
    }
    // A fade lasts no longer than the new set: a transition of 2 s into a set of 0.5 s takes 0.5
    // s. With no earlier set there is nothing to fade from, so the switch is immediate.
    double t = std::min(period, transition);
    if (current_set == -1) t = 0;
    // Keys left from an unfinished fade must go. Otherwise, switching back halfway through a 1 s
    // fade would let the earlier key disable the reused track half a second later.
    c.UnkeyAllTrackEvents(old_track);
    c.UnkeyAllTrackEvents(new_track);
    if (t <= 0) {
        c.SetTrackEnable(old_track, false);
        c.SetTrackSpeed(old_track, 0);
        c.SetTrackWeight(old_track, 0);
        c.SetTrackEnable(new_track, true);
        c.SetTrackPosition(new_track, 0);
        c.SetTrackSpeed(new_track, 1);
        c.SetTrackWeight(new_track, 1);
    } else {
        gpu::TrackDesc desc;
        if (gpu::Succeeded(c.GetTrackDesc(old_track, &desc))) {
            gpu::Ref<gpu::AnimationSet> current;
            if (gpu::Succeeded(c.GetAnimationSet(std::uint32_t(current_set), current.Put()))) {
                const double p = current->GetPeriod();
                // A looping set reads a position equal to its period as its start, so the position
                // is moved to the largest double below the period to fade out from the last pose.
                if (desc.position >= p)
                    c.SetTrackPosition(old_track, std::max(0.0, std::nextafter(p, 0.0)));
            }
            // ResetAnimation leaves a finished track disabled, and a disabled track would add
            // nothing to the blend.
            if (!desc.enable) c.SetTrackEnable(old_track, true);
        }
        // The old set is frozen, so the new animation blends in from a still pose while the old
        // weight falls to 0 and the track is then disabled at now + t.
        c.SetTrackSpeed(old_track, 0);
        if (!c.KeyTrackEnable(old_track, false, now + t) ||
            !c.KeyTrackWeight(old_track, 0, now, t, gpu::kTransitionLinear))
            return fail(gpu::kErrFail);
        c.SetTrackEnable(new_track, true);
        c.SetTrackPosition(new_track, 0);
        c.SetTrackSpeed(new_track, 1);
        if (!c.KeyTrackWeight(new_track, 1, now, t, gpu::kTransitionLinear))
            return fail(gpu::kErrFail);
    }
    current_set = index;
    current_period = period;
    animation_time = 0;
    // From here on HandleEvent ignores keys from the outgoing track, even while it is still
    // fading.
    track_active[old_track] = 0;
    track_active[new_track] = 1;
    flags |= kObjectForceAnimation;
    current_track = std::int32_t(new_track);
    return gpu::kOk;
}

// Returns -1 for a null or unknown name. The name is folded to lower case in the same way as the
// keys in FillSetNames, and both must stay alike for lookups to match.
std::int32_t D3DObject::FindAnimation(const char* set_name) const {
    if (!set_name) return -1;
    auto it = set_names.find(win::LowerCaseAscii932(set_name));
    return it == set_names.end() ? -1 : it->second;
}

// A negative index asks for the period of the current animation, and -1.0 reports a missing
// controller or set.
double D3DObject::GetAnimationPeriod(std::int32_t index) const {
    if (index < 0) return current_period;
    gpu::Ref<gpu::AnimationSet> set;
    if (!controller || gpu::Failed(controller->GetAnimationSet(std::uint32_t(index), set.Put())))
        return -1.0;
    return set->GetPeriod();
}

// Needs a controller. When two names differ only in case, try_emplace keeps the entry of the
// first.
void D3DObject::FillSetNames() {
    set_names.clear();
    for (std::uint32_t i = 0; i < controller->GetNumAnimationSets(); ++i) {
        gpu::Ref<gpu::AnimationSet> set;
        if (gpu::Failed(controller->GetAnimationSet(i, set.Put()))) continue;
        const std::int32_t value = std::int32_t(set_names.size());
        set_names.try_emplace(win::LowerCaseAscii932(set->GetName()), value);
    }
    set_name_count = std::int32_t(set_names.size());
}

gpu::Hresult D3DObject::AssignEvent() {
    if (!controller) {
        LogDeviceResult("D3DObject::AssignEvent", gpu::kErrFail);
        return gpu::kErrFail;
    }
    // The flag tells whether an earlier call has compressed the sets, which makes repeated calls
    // possible after more lists have been added.
    ConvertSets(controller.Get(), event_map.get(), (flags & kObjectSetsCompressed) != 0);
    flags |= kObjectSetsCompressed | kObjectForceAnimation;
    animation_time = 0;
    controller->ResetTime();
    // One handler serves for the object's lifetime. Until it exists AdvanceAnimation passes null
    // and no events are delivered.
    if (!handler) handler = std::make_unique<D3DObjectHandler>(this);
    // Conversion replaces the registered sets, so the name table is built anew.
    FillSetNames();
    return gpu::kOk;
}

// Parks the current track at its end with full weight and then disables it, which holds the final
// pose. Clearing track_active stops further events until SetAnimation starts a track.
void D3DObject::ResetAnimation() {
    gpu::AnimationController& c = *controller;
    const auto track = std::uint32_t(current_track);
    c.SetTrackEnable(track, true);
    c.SetTrackPosition(track, current_period);
    c.SetTrackSpeed(track, 1);
    c.SetTrackWeight(track, 1);
    if (gpu::Hresult hr = c.SetTrackEnable(track, false); gpu::Failed(hr))
        LogDeviceResult("D3DObject::ResetAnimation", hr);
    track_active[track] = 0;
}

// Called from inside AdvanceTime with an event's address, or with null for the end key. Keys from
// inactive tracks are dropped.
std::int32_t D3DObject::HandleEvent(std::uint32_t track, void* data) {
    if (track > 1 || !track_active[track] || !controller) return 0;
    gpu::Ref<gpu::AnimationSet> set;
    if (gpu::Failed(controller->GetTrackAnimationSet(track, set.Put()))) return 0;
    const std::string set_name = set->GetName();
    if (!data) {
        const AnimationEventList* list = nullptr;
        if (event_map)
            if (auto it = event_map->find(set_name); it != event_map->end()) list = &it->second;
        // Playback 1 (once) holds the last pose. The top four flag bits decide only when the
        // object has no event map at all: flags of 0x10000006 shifted right by 28 give 1, so it
        // holds.
        const bool hold =
            list ? list->playback == 1 : !event_map && (flags >> kObjectEndModeShift) == 1;
        if (hold) ResetAnimation();
    }
    if (track != std::uint32_t(current_track)) track_active[track] = 0;
    // The data points at an event's kind; 1 is never an event's address.
    const auto* event = static_cast<AnimationEvent*>(
        data ? static_cast<void*>(static_cast<std::uint8_t*>(data) - offsetof(AnimationEvent, kind))
             : nullptr);
    graphics::model_sounds_i* sounds = graphics::model_sounds();
    if (data && data != reinterpret_cast<void*>(1) && event->kind == 0 && event->sound && sounds) {
        sounds->play_sound(event->sound);
    } else if (event_callback) {
        // Whatever is not a playable sound key arrives here, including the end key with null data
        // and a sound key whose sound was not made.
        event_callback(this, set_name.c_str(), data, event_user);
    }
    return 0;
}

gpu::Hresult AddAnimationEvents(D3DObject* object, const char* set_name, const std::uint8_t* data,
                                std::size_t size) {
    if (!object || !set_name || size < 8) return gpu::kErrXFileBadFile;
    const std::uint32_t count = ReadU32(data + 4);
    // Dividing the size avoids the overflow that multiplying a large count could cause. A block of
    // 44 bytes has room for (44 - 8) / 12 = 3 events.
    if (count > (size - 8) / 12) return gpu::kErrXFileBadFile;
    AnimationEventList list;
    list.playback = std::int32_t(ReadU32(data));
    list.events.resize(count);
    graphics::model_sounds_i* sounds = graphics::model_sounds();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* at = data + 8 + std::size_t(i) * 12;
        AnimationEvent& e = list.events[i];
        e.time = ReadU32(at);
        e.kind = std::int32_t(ReadU32(at + 4));
        e.value = std::int32_t(ReadU32(at + 8));
        if (e.kind != 0 || !sounds) continue;
        char sound_name[32];
        // A value of 7 gives "se007".
        std::snprintf(sound_name, sizeof sound_name, "se%03d", e.value);
        e.sound = sounds->create_sound(CPathTable::Get(path_category::kSound, sound_name));
    }
    if (!object->event_map)
        object->event_map = std::make_unique<std::map<std::string, AnimationEventList>>();
    // try_emplace leaves the list unmoved when the set name is already present, so the sounds just
    // created for it can still be released below. Entries already stored keep their addresses,
    // which existing callback keys rely on.
    auto [it, added] = object->event_map->try_emplace(set_name, std::move(list));
    if (!added && sounds)
        for (AnimationEvent& e : list.events)
            if (e.sound) sounds->release_sound(e.sound);
    return gpu::kOk;
}

// Returns a separate object with its own frames, controller and event lists, or null on failure.
// Its tracks start out disabled, so it does not play until SetAnimation is called on it.
D3DObject* D3DObject::Duplicate(D3DObject* source) {
    if (!source) return nullptr;
    auto* copy = new D3DObject;
    if (object_jobs_pending()) FlushObjectWorkers();
    gpu::Hresult hr = gpu::kOk;
    const auto fail = [&](gpu::Hresult result) -> D3DObject* {
        LogDeviceResult("D3DObject::Duplicate", result);
        // Drops the copy's only reference, which destroys the partly built object.
        copy->Release();
        return nullptr;
    };
    copy->flags = source->flags;
    copy->SetName(source->name.c_str());
    copy->source_path = source->source_path;
    AllocateHierarchy allocator(copy);
    // Frames are copied with their names, matrices and cloned containers.
    struct Cloner {
        AllocateHierarchy& allocator;
        bool ok = true;
        ObjectFrame* Clone(const ObjectFrame* from) {
            if (!from) return nullptr;
            gpu::Frame* made = nullptr;
            allocator.CreateFrame(from->name.c_str(), &made);
            auto* frame = static_cast<ObjectFrame*>(made);
            frame->transformation = from->transformation;
            frame->combined = from->combined;
            if (from->mesh_container) {
                frame->mesh_container =
                    D3DMesh::Clone(static_cast<const D3DMesh*>(from->mesh_container));
                // The walk goes on after a failed container, so the tree is completed and then
                // rejected as a whole by the caller.
                if (!frame->mesh_container) ok = false;
            }
            frame->sibling = Clone(static_cast<const ObjectFrame*>(from->sibling));
            frame->first_child = Clone(static_cast<const ObjectFrame*>(from->first_child));
            return frame;
        }
    } cloner{allocator};
    // Stored before the check, so that a partial tree already belongs to the copy when fail
    // releases it.
    copy->frame_root = cloner.Clone(source->frame_root);
    if (!cloner.ok || !copy->frame_root) return fail(gpu::kErrFail);
    // The cloned containers have to follow the matrices of the copy's frames, not those of the
    // source.
    if (gpu::Failed(hr = BindBoneMatrices(copy->frame_root, copy->frame_root))) return fail(hr);
    if (source->controller) {
        gpu::AnimationController& c = *source->controller;
        if (gpu::Failed(hr = c.CloneAnimationController(
                            c.GetMaxNumAnimationOutputs(), c.GetMaxNumAnimationSets(),
                            c.GetMaxNumTracks(), c.GetMaxNumEvents(), copy->controller.Put())))
            return fail(hr);
        // Connects the cloned controller's outputs to the copy's frames by name, which is why the
        // frame names had to be copied first.
        gpu::FrameRegisterNamedMatrices(copy->frame_root, copy->controller.Get());
    }
    copy->animation_time = source->animation_time;
    copy->current_track = source->current_track;
    copy->set_name_count = source->set_name_count;
    copy->set_names = source->set_names;
    if (copy->controller) {
        for (std::uint32_t t = 0; t < copy->controller->GetMaxNumTracks(); ++t)
            copy->controller->SetTrackEnable(t, false);
    }
    copy->track_active[0] = copy->track_active[1] = 0;
    copy->translation = source->translation;
    copy->scale = source->scale;
    copy->rotation = source->rotation;
    if (source->event_map) {
        copy->event_map =
            std::make_unique<std::map<std::string, AnimationEventList>>(*source->event_map);
        if (graphics::model_sounds_i* sounds = graphics::model_sounds())
            for (auto& [set_name, list] : *copy->event_map)
                for (AnimationEvent& e : list.events)
                    if (e.sound) sounds->add_sound_reference(e.sound);
    }
    // The copy's sets carry keys that point into the source's event lists:
    // make its own sets with keys into its own lists.
    if (copy->controller) ConvertSets(copy->controller.Get(), copy->event_map.get(), true);
    // A handler keeps a pointer to its owner, so sharing the source's handler would send the
    // copy's events to the source.
    if (source->handler) copy->handler = std::make_unique<D3DObjectHandler>(copy);
    copy->event_callback = source->event_callback;
    copy->event_user = source->event_user;
    copy->current_set = source->current_set;
    copy->current_period = source->current_period;
    copy->base_matrix = source->base_matrix;
    copy->root_transform = source->root_transform;
    return copy;
}
