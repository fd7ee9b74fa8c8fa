// The model layer's release at device release.
#include "graphics/device/model_resources.h"

#include "graphics/device/object_workers.h"

std::recursive_mutex model_layer_lock;

void ReleaseModelResources() {
    ShutdownObjects();
}
