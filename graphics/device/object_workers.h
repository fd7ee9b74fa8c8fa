// Software skinning of mesh containers, on the calling thread or on a pool
// of worker threads while the model update runs, and the shut-down of the
// object layer. Lock order: the pool lock before the objects lock
// (model_layer_lock), never the reverse.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

class D3DMesh;
class D3DObject;

// One skinning pass of a skinned container into its drawn mesh; the buffer
// grows to the bone count plus 64 when too small.
gpu::Hresult SkinMeshContainer(D3DMesh* container, std::vector<gpu::Matrix>& bones);
// Skins on the calling thread after waiting for pending jobs; 0 for a null
// or unskinned container.
gpu::Hresult SkinMeshContainerNow(D3DMesh* container);
// Inside the model update (update depth > 0) queues a job holding a
// reference to the object and returns 0; outside it skins at once. The
// workers never drop an object's last reference: the main thread drops the
// references of finished jobs after each flush, so objects are destroyed on
// the main thread only.
gpu::Hresult QueueSkinningJob(D3DObject* object, D3DMesh* container);
// Returns when every queued job has run.
void FlushObjectWorkers();
// Ends the pool and releases every object and container still alive.
void ShutdownObjects();
// Flushes when jobs are pending, else passes the pool lock once: whoever
// reads a mesh a job may write calls this first.
void SkinningBarrier();
bool object_jobs_pending();

// The model update's depth: queueing defers jobs while it is above 0.
std::int32_t& skinning_update_depth();
// The number of workers for `cores` processor cores: cores - 1, at least 2,
// at most 8.
std::uint32_t SkinningWorkerCount(std::uint32_t cores);
// Workers running now (0 before the first queued job and after shut-down).
std::size_t skinning_worker_count();
