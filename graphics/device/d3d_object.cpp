// Objects: the object and mesh lists, the name registry, loading, drawing
// and destruction.
#include "graphics/device/d3d_object.h"

#include <algorithm>
#include <cstring>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/model_resources.h"
#include "graphics/device/model_sounds.h"
#include "graphics/device/object_workers.h"
#include "platform/gpu/x_file.h"
#include "platform/win/code_page.h"
#include "vlib/file_access.h"

namespace {

// Guarded by model_layer_lock.
std::vector<D3DObject*> g_objects;
// Plain pointers that hold no reference. A container has to leave through UnregisterMesh before
// its memory goes, because ReleaseAllObjects calls Release on whatever stands at the front.
std::vector<D3DMesh*> g_meshes;
// Key -> the objects registered under it, first registered first.
std::unordered_map<std::string, std::vector<D3DObject*>> g_registry;

// Compared with the type of each top-level data object in LoadTopLevelData; a type that matches
// neither of these two is skipped there without an error.
constexpr gpu::Guid kObjectTransformGuid{
    0xDC2BED6E, 0x02A4, 0x41C5, {0x98, 0xE9, 0xA3, 0x82, 0x69, 0xDE, 0x04, 0x59}};
constexpr gpu::Guid kAnimationEventsGuid{
    0x46787183, 0xA277, 0x4CCB, {0xB4, 0xFB, 0xFA, 0x4E, 0xCA, 0x56, 0x76, 0xF6}};

// The caller must hold model_layer_lock, since nothing is locked here. An object without a key was
// never entered. The entry goes together with its last object, so a list found in the registry is
// never empty and FindObjectByName can take its front unchecked.
void Unregister(D3DObject* object) {
    if (object->registry_key.empty()) return;
    auto it = g_registry.find(object->registry_key);
    if (it == g_registry.end()) return;
    std::erase(it->second, object);
    if (it->second.empty()) g_registry.erase(it);
}

// Each handle is set to null as it is handed back, so a second pass over the same map releases
// nothing twice. Without a sound interface the handles stay as they are.
void ReleaseEventSounds(std::map<std::string, AnimationEventList>& map) {
    graphics::model_sounds_i* sounds = graphics::model_sounds();
    for (auto& [name, list] : map)
        for (AnimationEvent& e : list.events)
            if (e.sound && sounds) sounds->release_sound(std::exchange(e.sound, nullptr));
}

}  // namespace

void RegisterMesh(D3DMesh* mesh) {
    std::lock_guard lock(model_layer_lock);
    g_meshes.push_back(mesh);
}

void UnregisterMesh(D3DMesh* mesh) {
    std::lock_guard lock(model_layer_lock);
    std::erase(g_meshes, mesh);
}

std::size_t live_mesh_count() {
    std::lock_guard lock(model_layer_lock);
    return g_meshes.size();
}

std::size_t live_object_count() {
    std::lock_guard lock(model_layer_lock);
    return g_objects.size();
}

D3DObject::D3DObject() {
    std::lock_guard lock(model_layer_lock);
    g_objects.push_back(this);
}

D3DObject::~D3DObject() {
    // Runs first, while the object is still listed, registered and in possession of its frames, so
    // the callback sees it whole.
    if (release_callback) release_callback(this, release_user);
    {
        std::lock_guard lock(model_layer_lock);
        std::erase(g_objects, this);
        Unregister(this);
    }
    // The hierarchy releases textures, which takes the device lock: never
    // under the objects lock, which the device's release takes after it.
    if (frame_root && --frame_root->references == 0) {
        // Reached only when the count of the root frame falls to 0; while another holder remains,
        // the hierarchy stays and only the pointer is dropped below.
        AllocateHierarchy allocator(this);
        gpu::FrameDestroy(frame_root, &allocator);
    }
    frame_root = nullptr;
    controller.Reset();
    set_names.clear();
    // Sound keys hold one reference on each of their sounds.
    if (event_map) ReleaseEventSounds(*event_map);
    event_map.reset();
    handler.reset();
}

void D3DObject::Release() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes writes by threads that released earlier visible to the one
    // that deletes.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

gpu::Hresult CreateD3DObject(const char* path, std::uint32_t options, D3DObject** out) {
    if (!out) return gpu::kErrInvalidCall;
    auto* object = new D3DObject;
    const gpu::Hresult hr = object->Load(path, options);
    if (gpu::Failed(hr)) {
        // A failed load may already have registered the name and built frames; the destructor
        // behind Release undoes both.
        object->Release();
        *out = nullptr;
        return hr;
    }
    *out = object;
    return hr;
}

gpu::Hresult D3DObject::Load(const char* path, std::uint32_t mesh_options) {
    gpu::Hresult hr = LoadObject(path, mesh_options);
    // Events are assigned only when the file produced an animation controller. If that step fails
    // the whole load counts as failed, although the frames exist.
    if (gpu::Succeeded(hr) && controller) hr = AssignEvent();
    if (gpu::Failed(hr)) LogDeviceResultNamed("D3DObject::Load", hr, path, "(NULL)");
    return hr;
}

namespace {

// The extended device has no managed pool: managed buffers go to system
// memory unless they are write-only or dynamic.
std::uint32_t RewriteMeshOptions(std::uint32_t options) {
    // Handles one buffer kind. For vertex buffers, managed alone becomes system memory, while
    // managed with write-only becomes write-only with no pool bit, which the out-of-memory retry
    // in LoadObject can still move to system memory.
    const auto rewrite = [&](std::uint32_t managed, std::uint32_t system, std::uint32_t special) {
        if (!(options & managed)) return;
        options &= ~managed;
        if (!(options & special)) options |= system;
    };
    rewrite(gpu::kMeshVbManaged, gpu::kMeshVbSystemMem,
            gpu::kMeshVbWriteOnly | gpu::kMeshVbDynamic);
    rewrite(gpu::kMeshIbManaged, gpu::kMeshIbSystemMem,
            gpu::kMeshIbWriteOnly | gpu::kMeshIbDynamic);
    return options;
}

}  // namespace

gpu::Hresult D3DObject::LoadObject(const char* path, std::uint32_t options) {
    if (object_jobs_pending()) FlushObjectWorkers();
    AllocateHierarchy allocator(this);
    D3DObjLoadUserData user_data(this);
    // Stays the result when the path is null or the file can't be read or is empty.
    gpu::Hresult hr = gpu::kErrFail;
    std::optional<std::vector<std::uint8_t>> data;
    if (path) data = LoadWholeFile(path);
    if (data && !data->empty()) {
        source_path = path;
        // Scanned before the hierarchy is built, into the same allocator the loader then calls.
        // The result is not checked, so a failed scan does not stop the load.
        allocator.LoadMaterialNames(data->data(), data->size());
        options = RewriteMeshOptions(options);
        gpu::Device* device = d3d_app ? d3d_app->device : nullptr;
        gpu::Frame* root = nullptr;
        hr = gpu::LoadMeshHierarchyFromXInMemory(data->data(), data->size(), options, device,
                                                 &allocator, &user_data, &root, controller.Put());
        // Out of memory: once more in system memory where no pool was chosen.
        if ((hr == gpu::kErrOutOfVideoMemory || hr == gpu::kErrOutOfMemory) &&
            (!(options & (gpu::kMeshVbSystemMem | gpu::kMeshVbManaged)) ||
             !(options & (gpu::kMeshIbSystemMem | gpu::kMeshIbManaged)))) {
            if (!(options & (gpu::kMeshVbSystemMem | gpu::kMeshVbManaged)))
                options |= gpu::kMeshVbSystemMem;
            if (!(options & (gpu::kMeshIbSystemMem | gpu::kMeshIbManaged)))
                options |= gpu::kMeshIbSystemMem;
            hr = gpu::LoadMeshHierarchyFromXInMemory(data->data(), data->size(), options, device,
                                                     &allocator, &user_data, &root,
                                                     controller.Put());
        }
        if (gpu::Succeeded(hr)) {
            // Stored before the bones are bound, so that if binding fails the destructor still
            // finds the frames and frees them.
            frame_root = static_cast<ObjectFrame*>(root);
            hr = BindBoneMatrices(frame_root, frame_root);
        }
        // A name set earlier is kept; the file name is only the fallback.
        if (gpu::Succeeded(hr) && name.empty()) hr = SetName(FileNamePart(path).c_str());
        if (gpu::Succeeded(hr) && controller && set_names.empty()) FillSetNames();
    }
    if (gpu::Failed(hr)) LogDeviceResultNamed("D3DObject::LoadObject", hr, path, "(NULL)");
    return hr;
}

// Siblings are walked by the loop and children by recursion, while `root` stays the same
// throughout because a bone's frame may lie anywhere in the hierarchy. One bone without a frame of
// its name fails the whole call.
gpu::Hresult BindBoneMatrices(ObjectFrame* root, ObjectFrame* frame) {
    for (; frame; frame = static_cast<ObjectFrame*>(frame->sibling)) {
        for (auto* c = static_cast<D3DMesh*>(frame->mesh_container); c;
             c = static_cast<D3DMesh*>(c->next)) {
            if (!c->skin_info) continue;
            c->bone_matrices.assign(c->skin_info->GetNumBones(), nullptr);
            for (std::uint32_t b = 0; b < c->skin_info->GetNumBones(); ++b) {
                auto* bone =
                    static_cast<ObjectFrame*>(gpu::FrameFind(root, c->skin_info->GetBoneName(b)));
                if (!bone) return gpu::kErrFail;
                // Points into the frame instead of copying, so later UpdateFrameMatrices calls
                // reach the skin without binding again. The pointer is valid only as long as that
                // frame lives.
                c->bone_matrices[b] = &bone->combined;
            }
        }
        if (gpu::Hresult hr = BindBoneMatrices(root, static_cast<ObjectFrame*>(frame->first_child));
            gpu::Failed(hr))
            return hr;
    }
    return gpu::kOk;
}

gpu::Hresult D3DObject::SetName(const char* new_name) {
    name = new_name ? new_name : "";
    const std::string key = win::UpperCaseAscii932(name);
    // A change that leaves the key equal, such as one of letter case only, updates `name` but
    // keeps the object's place among those sharing the key.
    if (key == registry_key) return gpu::kOk;
    std::lock_guard lock(model_layer_lock);
    Unregister(this);
    registry_key = key;
    // An object with an empty key stays out of the registry and can't be found by name.
    if (!key.empty()) g_registry[key].push_back(this);
    return gpu::kOk;
}

// When several objects share a key the one registered first wins; once it is unregistered, the
// next takes its place. No reference is added for the caller.
D3DObject* FindObjectByName(const char* name) {
    if (!name) return nullptr;
    std::lock_guard lock(model_layer_lock);
    auto it = g_registry.find(win::UpperCaseAscii932(name));
    return it == g_registry.end() ? nullptr : it->second.front();
}

gpu::Hresult D3DObject::Render() {
    SkinningBarrier();
    const gpu::Hresult hr = D3DMesh::Draw(frame_root);
    if (gpu::Failed(hr)) LogDeviceResult("D3DObject::Render", hr);
    return hr;
}

// Siblings share `parent`, and children receive their own frame's combined matrix. With plain
// translations along x, a frame at 2 under a parent at 5 combines to 7, and its child at 1 to 8.
void UpdateFrameMatrices(ObjectFrame* frame, const gpu::Matrix& parent) {
    for (; frame; frame = static_cast<ObjectFrame*>(frame->sibling)) {
        frame->combined = gpu::MatrixMultiply(frame->transformation, parent);
        UpdateFrameMatrices(static_cast<ObjectFrame*>(frame->first_child), frame->combined);
    }
}

// ---- top-level user data

gpu::Hresult D3DObjLoadUserData::LoadTopLevelData(const gpu::XFileData* data) {
    const std::vector<std::uint8_t>& bytes = data->data();
    if (data->type() == kObjectTransformGuid) {
        // Scale, rotation in degrees and translation, three floats each.
        if (bytes.size() < 36) return gpu::kErrXFileBadFile;
        // Order in the data: scale in 0 to 2, rotation about x, y and z in 3 to 5, translation in
        // 6 to 8. Bytes after the first 36 are ignored.
        float v[9];
        std::memcpy(v, bytes.data(), sizeof v);
        constexpr float kRadians = 0.017453292f;
        // Applied in the order scale, Y, X, Z, translation. Without rotation, scale 2 and
        // translation 10 take x = 1 to 12, so the translation itself is not scaled.
        owner_->base_matrix = gpu::MatrixMultiply(
            gpu::MatrixMultiply(
                gpu::MatrixMultiply(gpu::MatrixMultiply(gpu::MatrixScaling(v[0], v[1], v[2]),
                                                        gpu::MatrixRotationY(v[4] * kRadians)),
                                    gpu::MatrixRotationX(v[3] * kRadians)),
                gpu::MatrixRotationZ(v[5] * kRadians)),
            gpu::MatrixTranslation(v[6], v[7], v[8]));
    } else if (data->type() == kAnimationEventsGuid) {
        // The data starts with a zero-terminated set name and the events follow it. For "run" in
        // 12 bytes, name_size is 3 and the events are the 8 bytes from offset 4. Without a
        // terminator the data is rejected.
        const void* end = std::memchr(bytes.data(), 0, bytes.size());
        if (!end) return gpu::kErrXFileBadFile;
        const std::size_t name_size = static_cast<const std::uint8_t*>(end) - bytes.data();
        const std::string set_name(reinterpret_cast<const char*>(bytes.data()), name_size);
        return AddAnimationEvents(owner_, set_name.c_str(), bytes.data() + name_size + 1,
                                  bytes.size() - name_size - 1);
    }
    return gpu::kOk;
}

// ---- shut-down

void ReleaseAllObjects() {
    {
        std::lock_guard lock(model_layer_lock);
        g_registry.clear();
        // With its key cleared, each object's destructor returns early from Unregister instead of
        // searching the emptied registry.
        for (D3DObject* o : g_objects) o->registry_key.clear();
    }
    // Each release takes one reference, so an object or container with
    // several is released until it leaves its list. The releases run
    // outside the objects lock (they release textures).
    const auto front = [](const auto& list) {
        // The front is read afresh for each release because a destructor removes its own entry
        // from the list, which would invalidate an iterator kept across the call.
        std::lock_guard lock(model_layer_lock);
        return list.empty() ? nullptr : list.front();
    };
    while (D3DObject* o = front(g_objects)) o->Release();
    while (D3DMesh* m = front(g_meshes)) m->Release();
}
