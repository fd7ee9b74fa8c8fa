// A loaded X file (`D3DObject`): its frame hierarchy with mesh containers,
// its animation controller, its placement on top of the file's base matrix,
// the name it is found by, and the event lists whose keys play sounds or
// call back as the animation passes them. Objects are reference counted;
// every live object is in the object list, named ones in the name registry,
// both under the objects lock (model_layer_lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/device/d3d_mesh.h"
#include "platform/gpu/d3dx_animation.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

class D3DObject;

// The box, sphere and highest level per render group of an object's meshes,
// made by the first model that uses the object.
struct ModelBounds {
    gpu::Vector3 minimum{3.402823466e+38f, 3.402823466e+38f, 3.402823466e+38f};
    gpu::Vector3 maximum{-3.402823466e+38f, -3.402823466e+38f, -3.402823466e+38f};
    gpu::Vector3 centre;
    float radius = 0;
    std::int32_t group_levels[32];  // -1: no subset in the group
    ModelBounds() {
        for (auto& level : group_levels) level = -1;
    }
};

// Flag bits of D3DObject::flags.
inline constexpr std::uint32_t kObjectRebuildRoot = 0x1;
inline constexpr std::uint32_t kObjectForceAnimation = 0x2;
inline constexpr std::uint32_t kObjectUpdateFrames = 0x4;
inline constexpr std::uint32_t kObjectSetsCompressed = 0x1000000;
inline constexpr std::uint32_t kObjectEndModeShift = 28;

// One event of an animation set: a sound key (kind 0) plays `sound`; other
// kinds go to the event callback with a pointer at {kind, value}.
struct AnimationEvent {
    std::uint32_t time = 0;  // in the set's source ticks
    std::int32_t kind = 0;
    std::int32_t value = 0;
    void* sound = nullptr;  // sound keys: the sound made from "se%03d", or null
};

struct AnimationEventList {
    std::int32_t playback = 0;  // 0 loop, 1 once, 2 ping-pong
    std::vector<AnimationEvent> events;
};

using ObjectEventCallback = void (*)(D3DObject* object, const char* set_name, void* data,
                                     void* user);
using ObjectReleaseCallback = void (*)(D3DObject* object, void* user);

// Forwards the controller's callback keys to the object.
class D3DObjectHandler : public gpu::AnimationCallbackHandler {
public:
    explicit D3DObjectHandler(D3DObject* owner) : owner_(owner) {}
    gpu::Hresult HandleCallback(std::uint32_t track, void* data) override;

private:
    D3DObject* owner_;
};

class D3DObject {
public:
    // Reference count 1, in the object list.
    D3DObject();
    D3DObject(const D3DObject&) = delete;
    D3DObject& operator=(const D3DObject&) = delete;

    // Changed by skinning workers and the main thread alike.
    std::atomic<std::int32_t> references{1};
    std::uint32_t flags = kObjectForceAnimation | kObjectUpdateFrames;
    std::string name;  // empty until set
    std::string registry_key;
    std::string source_path;
    gpu::Ref<gpu::AnimationController> controller;
    double animation_time = 0;
    std::int32_t current_track = 0;
    std::int32_t set_name_count = 0;
    std::unordered_map<std::string, std::int32_t> set_names;  // lower-case name -> set
    std::int32_t track_active[2] = {0, 0};
    gpu::Vector3 translation;
    gpu::Vector3 scale{1, 1, 1};
    gpu::Vector3 rotation;  // radians about x, y, z
    std::unique_ptr<std::map<std::string, AnimationEventList>> event_map;
    std::unique_ptr<D3DObjectHandler> handler;
    ObjectEventCallback event_callback = nullptr;
    void* event_user = nullptr;
    std::int32_t current_set = -1;
    double current_period = 0;
    ObjectFrame* frame_root = nullptr;
    gpu::Matrix base_matrix = gpu::MatrixIdentity();
    gpu::Matrix root_transform = gpu::MatrixIdentity();
    ObjectReleaseCallback release_callback = nullptr;
    void* release_user = nullptr;
    std::unique_ptr<ModelBounds> bounds;

    void AddRef() { references.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; at 0 the object is destroyed.
    void Release();

    gpu::Hresult Load(const char* path, std::uint32_t mesh_options);
    gpu::Hresult LoadObject(const char* path, std::uint32_t mesh_options);
    gpu::Hresult SetName(const char* name);
    gpu::Hresult Render();

    // Animation.
    std::int32_t Update(double dt);
    void AdvanceAnimation(double dt);
    gpu::Hresult SetAnimation(std::int32_t index, double transition);
    std::int32_t FindAnimation(const char* name) const;
    double GetAnimationPeriod(std::int32_t index) const;
    gpu::Hresult AssignEvent();
    std::int32_t HandleEvent(std::uint32_t track, void* data);
    static D3DObject* Duplicate(D3DObject* source);

private:
    ~D3DObject();
    void FillSetNames();
    void ResetAnimation();
};

// Makes an object and loads it; null (and the failure) when the load fails.
gpu::Hresult CreateD3DObject(const char* path, std::uint32_t options, D3DObject** object);
// The first object registered under the name (upper-cased), or null; no
// reference is added.
D3DObject* FindObjectByName(const char* name);
// Sets every frame's combined matrix: its transformation times the parent's.
void UpdateFrameMatrices(ObjectFrame* frame, const gpu::Matrix& parent);
// Points each skinned container's bones at their frames' matrices; E_FAIL
// when a bone has no frame.
gpu::Hresult BindBoneMatrices(ObjectFrame* root, ObjectFrame* frame);
// Reads an event list ({playback, count, count x {time, kind, value}}) and
// stores it for the set name unless the object has one for it.
gpu::Hresult AddAnimationEvents(D3DObject* object, const char* set_name, const std::uint8_t* data,
                                std::size_t size);

// The number of live objects (the object list).
std::size_t live_object_count();
// Releases every object and container still alive (each until it is gone)
// and empties the registry; the objects lock is taken inside.
void ReleaseAllObjects();

// Registered mesh and object lists, for the objects lock's users.
void RegisterMesh(D3DMesh* mesh);
void UnregisterMesh(D3DMesh* mesh);
