// Frame hierarchies shaped after D3DX's: frames with a transformation,
// mesh containers and siblings and children; the loader that builds one from
// an X file in memory through the caller's allocator and user-data
// callbacks; and the frame helpers (find, destroy, named matrices).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/d3dx_skin.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

namespace gpu {

class AnimationController;
class Device;
class XFileData;

// A material of a file: the colours and the texture file name, which points
// into the loader's memory during CreateMeshContainer only.
struct XMaterial {
    Material material;
    const char* texture_filename = nullptr;
};

inline constexpr std::uint32_t kMeshDataMesh = 1;

struct MeshData {
    std::uint32_t type = kMeshDataMesh;
    Mesh* mesh = nullptr;
};

struct MeshContainer;

// A frame; the allocator makes and frees it (and may extend it).
struct Frame {
    virtual ~Frame() = default;
    std::string name;
    Matrix transformation;
    MeshContainer* mesh_container = nullptr;
    Frame* sibling = nullptr;
    Frame* first_child = nullptr;
};

// A mesh container; the allocator makes and frees it (and may extend it).
struct MeshContainer {
    virtual ~MeshContainer() = default;
    std::string name;
    MeshData mesh_data;
    XMaterial* materials = nullptr;
    std::uint32_t num_materials = 0;
    std::uint32_t* adjacency = nullptr;  // 3 per face
    SkinInfo* skin_info = nullptr;
    MeshContainer* next = nullptr;
};

class AllocateHierarchyInterface {
public:
    virtual Hresult CreateFrame(const char* name, Frame** frame) = 0;
    // The mesh, skin information and arrays belong to the loader: the
    // container takes references or copies.
    virtual Hresult CreateMeshContainer(const char* name, const MeshData* mesh_data,
                                        const XMaterial* materials, const void* effects,
                                        std::uint32_t num_materials, const std::uint32_t* adjacency,
                                        SkinInfo* skin_info, MeshContainer** container) = 0;
    virtual Hresult DestroyFrame(Frame* frame) = 0;
    virtual Hresult DestroyMeshContainer(MeshContainer* container) = 0;

protected:
    ~AllocateHierarchyInterface() = default;
};

class LoadUserDataInterface {
public:
    virtual Hresult LoadTopLevelData(const XFileData* data) = 0;
    virtual Hresult LoadFrameChildData(Frame* frame, const XFileData* data) = 0;
    virtual Hresult LoadMeshChildData(MeshContainer* container, const XFileData* data) = 0;

protected:
    ~LoadUserDataInterface() = default;
};

// Builds the hierarchy of an X file. Top-level frames become a chain of
// siblings under `root`; a top-level mesh gets a frame of its own. Objects
// of types the loader does not know go to the user-data callbacks. The
// animation controller is made when the file holds animation sets (null
// otherwise). On failure everything built is destroyed.
Hresult LoadMeshHierarchyFromXInMemory(const void* data, std::size_t size, std::uint32_t options,
                                       Device* device, AllocateHierarchyInterface* allocator,
                                       LoadUserDataInterface* user_data, Frame** root,
                                       AnimationController** controller);

// The first frame named `name` (case-sensitive), depth first: the frame,
// its children, then its siblings.
Frame* FrameFind(Frame* root, const char* name);
// Destroys the frame, its siblings and children and their containers.
Hresult FrameDestroy(Frame* root, AllocateHierarchyInterface* allocator);
// Registers every named frame's transformation as an output of the
// controller.
Hresult FrameRegisterNamedMatrices(Frame* root, AnimationController* controller);

}  // namespace gpu
