// The skinning worker pool and the shut-down of the object layer.
#include "graphics/device/object_workers.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "core/environment_report.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "platform/gpu/d3dx_mesh.h"
#include "platform/win/event.h"

namespace {

using ObjectReference = std::shared_ptr<D3DObject>;

// The pool lock guards everything below but the two flags, which the main
// thread also reads without it.
std::recursive_mutex g_pool_lock;
std::map<D3DMesh*, ObjectReference> g_jobs;
std::set<D3DMesh*> g_in_progress;
std::vector<std::shared_ptr<win::Event>> g_idle;
std::vector<std::shared_ptr<win::Event>> g_wake;
std::vector<std::thread> g_threads;
std::atomic<bool> g_stop{false};
std::atomic<bool> g_jobs_pending{false};
std::int32_t g_update_depth = 0;
// Job references a worker is done with. Dropping the last reference of an
// object destroys it, which releases textures under the device lock; a
// worker must not do that while the main thread holds that lock and waits
// for it, so the main thread drops these after each wait.
std::vector<ObjectReference> g_done_references;
std::size_t g_wake_position = 0;

// Serialises skinning on the calling thread and owns its bone buffer.
std::mutex g_now_lock;
std::vector<gpu::Matrix> g_now_bones;

ObjectReference TakeReference(D3DObject* object) {
    object->AddRef();
    return ObjectReference(object, [](D3DObject* o) { o->Release(); });
}

void WorkerMain(std::size_t index) {
    std::vector<gpu::Matrix> bones;
    for (;;) {
        {
            std::lock_guard lock(g_pool_lock);
            g_idle[index]->Reset();
        }
        std::unique_lock lock(g_pool_lock);
        while (!g_jobs.empty()) {
            D3DMesh* container = nullptr;
            ObjectReference reference;
            for (auto it = g_jobs.begin(); it != g_jobs.end(); ++it) {
                if (g_in_progress.contains(it->first)) continue;
                container = it->first;
                reference = std::move(it->second);
                g_in_progress.insert(container);
                g_jobs.erase(it);
                break;
            }
            lock.unlock();
            if (container) {
                SkinMeshContainer(container, bones);
                lock.lock();
                g_in_progress.erase(container);
                g_done_references.push_back(std::move(reference));
            } else {
                // Every queued container is being skinned elsewhere.
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
                lock.lock();
            }
        }
        lock.unlock();
        if (g_stop) break;
        std::this_thread::yield();
        lock.lock();
        if (g_wake[index]->Wait(0) == win::kWaitObject0) continue;
        g_idle[index]->Set();
        lock.unlock();
        g_wake[index]->Wait(win::kInfinite);
    }
    std::lock_guard lock(g_pool_lock);
    g_idle[index]->Set();
}

void StartWorkers() {
    const std::uint32_t count =
        SkinningWorkerCount(std::max<std::uint32_t>(1, environment_report()->physical_cores));
    g_idle.resize(count);
    g_wake.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        g_idle[i] = win::CreateEvent(/*manual_reset=*/true, /*initial_state=*/false);
        g_wake[i] = win::CreateEvent(/*manual_reset=*/false, /*initial_state=*/true);
    }
    for (std::uint32_t i = 0; i < count; ++i) g_threads.emplace_back(WorkerMain, i);
}

// Drops, on the main thread, the references the workers are done with.
void DropDoneReferences() {
    std::vector<ObjectReference> done;
    {
        std::lock_guard lock(g_pool_lock);
        done.swap(g_done_references);
    }
    done.clear();
}

// Makes every worker run one more pass and waits until all are idle.
void WakeAllAndWait() {
    std::vector<win::Event*> idle;
    {
        std::lock_guard lock(g_pool_lock);
        for (std::size_t i = 0; i < g_idle.size(); ++i) {
            g_idle[i]->Reset();
            g_wake[i]->Set();
            idle.push_back(g_idle[i].get());
        }
    }
    if (!idle.empty()) win::WaitForMultipleObjects(idle, /*wait_all=*/true, win::kInfinite);
}

}  // namespace

std::uint32_t SkinningWorkerCount(std::uint32_t cores) {
    return std::clamp<std::uint32_t>(cores > 0 ? cores - 1 : 0, 2, 8);
}

std::int32_t& skinning_update_depth() {
    return g_update_depth;
}

bool object_jobs_pending() {
    return g_jobs_pending;
}

std::size_t skinning_worker_count() {
    std::lock_guard lock(g_pool_lock);
    return g_threads.size();
}

gpu::Hresult SkinMeshContainer(D3DMesh* container, std::vector<gpu::Matrix>& bones) {
    gpu::SkinInfo* skin = container->skin_info;
    const std::uint32_t n = skin->GetNumBones();
    if (bones.size() < n) bones.resize(n + 64);
    for (std::uint32_t i = 0; i < n; ++i) {
        const gpu::Matrix* combined =
            i < container->bone_matrices.size() ? container->bone_matrices[i] : nullptr;
        bones[i] = combined ? gpu::MatrixMultiply(*skin->GetBoneOffsetMatrix(i), *combined)
                            : gpu::MatrixIdentity();
    }
    void* source = nullptr;
    gpu::Hresult hr = container->skin_source->LockVertexBuffer(gpu::kLockReadOnly, &source);
    if (gpu::Failed(hr)) return hr;
    gpu::Mesh* drawn = container->mesh();
    void* target = nullptr;
    hr = drawn->LockVertexBuffer(
        (drawn->GetOptions() & gpu::kMeshVbDynamic) ? gpu::kLockDiscard : 0, &target);
    if (gpu::Succeeded(hr)) {
        hr = skin->UpdateSkinnedMesh(bones.data(), nullptr, source, target);
        drawn->UnlockVertexBuffer();
    }
    container->skin_source->UnlockVertexBuffer();
    return hr;
}

gpu::Hresult SkinMeshContainerNow(D3DMesh* container) {
    if (!container || !container->skin_info) return 0;
    if (g_jobs_pending) FlushObjectWorkers();
    std::lock_guard lock(g_now_lock);
    return SkinMeshContainer(container, g_now_bones);
}

gpu::Hresult QueueSkinningJob(D3DObject* object, D3DMesh* container) {
    if (!container || !container->skin_info) return 0;
    if (g_update_depth <= 0) return SkinMeshContainerNow(container);
    // A reference this job replaces goes after the pool lock (it may be the
    // object's last).
    ObjectReference replaced;
    std::lock_guard lock(g_pool_lock);
    ObjectReference& slot = g_jobs[container];
    replaced = std::exchange(slot, TakeReference(object));
    g_stop = false;
    g_jobs_pending = true;
    if (g_threads.empty()) StartWorkers();
    // Wake the first idle worker after the one tested last.
    for (std::size_t tested = 0; tested < g_idle.size(); ++tested) {
        g_wake_position = (g_wake_position + 1) % g_idle.size();
        if (!g_idle[g_wake_position]->IsSet()) continue;
        g_idle[g_wake_position]->Reset();
        g_wake[g_wake_position]->Set();
        break;
    }
    return 0;
}

void FlushObjectWorkers() {
    WakeAllAndWait();
    DropDoneReferences();
    g_jobs_pending = false;
}

void SkinningBarrier() {
    if (g_jobs_pending) {
        FlushObjectWorkers();
    } else {
        std::lock_guard lock(g_pool_lock);
    }
}

void ShutdownObjects() {
    g_stop = true;
    WakeAllAndWait();
    for (std::thread& t : g_threads) t.join();
    std::map<D3DMesh*, ObjectReference> unrun;  // dropped after the pool lock
    {
        std::lock_guard lock(g_pool_lock);
        unrun.swap(g_jobs);
        g_threads.clear();
        g_idle.clear();
        g_wake.clear();
        g_wake_position = 0;
    }
    unrun.clear();
    DropDoneReferences();
    g_jobs_pending = false;
    ReleaseAllObjects();
}
