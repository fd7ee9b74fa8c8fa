// A walk over the mesh containers of a frame hierarchy: each frame's chain of
// containers, then its siblings, then its children.
#pragma once

#include "graphics/device/d3d_mesh.h"

// Each visit (frame, container) returns false to stop the walk; false when
// one did.
template <typename Visit>
bool EveryContainer(ObjectFrame* frame, Visit&& visit) {
    if (frame == nullptr) return true;
    for (auto* c = static_cast<D3DMesh*>(frame->mesh_container); c != nullptr;
         c = static_cast<D3DMesh*>(c->next))
        if (!visit(frame, c)) return false;
    return EveryContainer(static_cast<ObjectFrame*>(frame->sibling), visit) &&
           EveryContainer(static_cast<ObjectFrame*>(frame->first_child), visit);
}
