// The model layer's part in releasing the device: the lock around its object
// lists and the call through which the device lets its objects go.
#pragma once

#include <mutex>

// The model layer's lock around its object lists (the objects lock). Taken
// after the skinning pool's lock, never before it.
extern std::recursive_mutex model_layer_lock;

// Stops the skinning workers and releases every object and mesh container
// still alive. Takes the objects lock only around the lists.
void ReleaseModelResources();
