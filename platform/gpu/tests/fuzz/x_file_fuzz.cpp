// Feeds arbitrary bytes to the X-file reader and the hierarchy loader: they
// must refuse or read, never read out of bounds, and a refused load leaves
// nothing behind.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gpu/d3dx_animation.h"
#include "platform/gpu/d3dx_hierarchy.h"
#include "platform/gpu/x_file.h"

namespace {

// Holds the mesh and skin in Ref members, so deleting the container also lets go of them.
struct Container : gpu::MeshContainer {
    gpu::Ref<gpu::Mesh> mesh;
    gpu::Ref<gpu::SkinInfo> skin;
};

// Hands out frames and containers as raw pointers released from unique_ptr. From then on they are
// freed through the two Destroy methods.
class Allocator final : public gpu::AllocateHierarchyInterface {
public:
    gpu::Hresult CreateFrame(const char* name, gpu::Frame** frame) override {
        auto made = std::make_unique<gpu::Frame>();
        made->name = name;
        *frame = made.release();
        return gpu::kOk;
    }
    gpu::Hresult CreateMeshContainer(const char*, const gpu::MeshData* data,
                                     const gpu::XMaterial* materials, const void*,
                                     std::uint32_t count, const std::uint32_t* adjacency,
                                     gpu::SkinInfo* skin, gpu::MeshContainer** out) override {
        // Read everything the loader hands over.
        std::uint32_t sum = 0;
        // A material may come without a texture name, so the pointer is tested before its first
        // character is read.
        for (std::uint32_t i = 0; i < count; ++i)
            sum += materials[i].texture_filename ? materials[i].texture_filename[0] : 0;
        // Adjacency has three entries per face. Reading them all makes an array that is too short
        // show up as a read out of bounds.
        for (std::uint32_t i = 0; i < data->mesh->GetNumFaces() * 3; ++i) sum += adjacency[i];
        auto c = std::make_unique<Container>();
        c->mesh = gpu::Ref<gpu::Mesh>::Share(data->mesh);
        c->skin = gpu::Ref<gpu::SkinInfo>::Share(skin);
        // The sum is stored so that the reads above have a result that is used; it is not a count
        // of materials.
        c->num_materials = sum;
        *out = c.release();
        return gpu::kOk;
    }
    gpu::Hresult DestroyFrame(gpu::Frame* frame) override {
        delete frame;
        return gpu::kOk;
    }
    gpu::Hresult DestroyMeshContainer(gpu::MeshContainer* container) override {
        // The cast is valid because CreateMeshContainer makes each container as a Container, and
        // it makes delete run the destructor that drops both Refs.
        delete static_cast<Container*>(container);
        return gpu::kOk;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Allocator allocator;
    gpu::Frame* root = nullptr;
    gpu::Ref<gpu::AnimationController> controller;
    if (gpu::Succeeded(gpu::LoadMeshHierarchyFromXInMemory(data, size, 0, nullptr, &allocator,
                                                           nullptr, &root, controller.Put()))) {
        // A load can succeed without a controller, so it is tested first. The step runs while the
        // frames still exist.
        if (controller) controller->AdvanceTime(0.5, nullptr);
        // Only a successful load hands over a tree to destroy.
        gpu::FrameDestroy(root, &allocator);
    }
    return 0;
}
