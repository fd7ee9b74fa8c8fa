// The mesh containers of loaded X files (`D3DMesh`), the frames they hang on
// (`ObjectFrame`), the hierarchy allocator and user-data loader the X-file
// loader calls while it builds an object, and the small mesh utilities other
// subsystems call: enumeration of containers with its callbacks, frame search
// by suffix, vertex elements, mesh alpha and the world transform for drawing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/d3dx_hierarchy.h"
#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/d3dx_skin.h"
#include "platform/gpu/math.h"
#include "platform/gpu/unknown.h"

class D3DObject;
class D3DTexture;
class D3DMesh;
class CModel;
struct ObjectFrame;

// The field renderer's own data for one subset, deleted with its record.
class SubsetMaterialExtension {
public:
    virtual ~SubsetMaterialExtension() = default;
};

struct SMeshMaterial;
using SubsetUpdateCallback = void (*)(CModel* model, ObjectFrame* frame, D3DMesh* container,
                                      SMeshMaterial* record, void* user, double dt);
// Non-zero: the callback drew the subset itself.
using SubsetDrawCallback = int (*)(CModel* model, ObjectFrame* frame, D3DMesh* container,
                                   SMeshMaterial* record, void* user);

// One subset of a container as the model layer prepares it and the field
// renderer's material setup fills it.
struct SMeshMaterial {
    std::int32_t subset = 0;
    std::int32_t render_group = 1;  // 0..31
    std::int32_t level = 0;         // order inside the group
    std::uint32_t flags = 0;        // pass bits
    std::vector<std::uint16_t> vertices;
    gpu::Vector3 centre;  // mesh space
    SubsetUpdateCallback update = nullptr;
    SubsetDrawCallback draw = nullptr;
    gpu::Vector3 light_direction;
    std::unique_ptr<SubsetMaterialExtension> extension;
};

// A frame with its reference count and its matrix in object space (after
// UpdateFrameMatrices).
struct ObjectFrame : gpu::Frame {
    std::int32_t references = 1;
    gpu::Matrix combined = gpu::MatrixIdentity();
};

class D3DMesh : public gpu::MeshContainer {
public:
    // Reference count 1; registered in the mesh list.
    D3DMesh();
    ~D3DMesh() override;
    D3DMesh(const D3DMesh&) = delete;
    D3DMesh& operator=(const D3DMesh&) = delete;

    // Changed by workers and the main thread alike.
    std::atomic<std::int32_t> references{1};
    std::string texture_folder;
    std::int32_t alpha = 255;  // 0..255, last applied by SetAlpha
    std::vector<std::uint32_t> saved_colours;
    // Some vertex's alpha stands below its saved colour's (SetAlpha below
    // 255, or a fade written over the saved colours): the field draws the
    // container blended, whatever its group.
    bool faded = false;
    // One per material; an unnamed material has an empty name.
    std::vector<std::string> material_names;
    std::vector<D3DTexture*> textures;         // one per material, null when none
    std::vector<D3DTexture*> second_textures;  // one per material
    std::vector<std::int32_t> special_flags;   // 1: texture file name begins with "@"
    gpu::Ref<gpu::Mesh> skin_source;           // skinned containers: the mesh as loaded
    std::vector<gpu::AttributeRange> attribute_table;
    std::vector<const gpu::Matrix*> bone_matrices;  // skinned: per bone, its frame's matrix
    // Made by the first model that prepares the container, shared by the
    // models of the same object.
    std::vector<SMeshMaterial> subset_materials;
    std::int32_t subset_material_users = 0;

    void AddRef() { references.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; at 0 the container releases what it holds and is
    // destroyed.
    void Release();

    // The drawn mesh (holds a reference while set).
    gpu::Mesh* mesh() const { return mesh_data.mesh; }
    void SetMesh(gpu::Mesh* mesh);
    void SetSkinInfo(gpu::SkinInfo* skin);
    // The material array, whose texture names are null.
    std::vector<gpu::XMaterial> material_copies;
    std::vector<std::uint32_t> adjacency_copy;

    // Copies the materials and loads their textures: folder is the path
    // whose file-name part is replaced by the texture name (null: the
    // container's texture folder).
    gpu::Hresult LoadTextures(const char* folder, const gpu::XMaterial* materials,
                              std::uint32_t count);
    // Replaces every name when the list has one per material; else nothing.
    gpu::Hresult SetMaterialNames(const std::vector<std::string>& names);
    // Draws the containers of `frame`, then its siblings and children.
    static gpu::Hresult Draw(ObjectFrame* frame);
    // Sets the vertex-colour alpha of every vertex (clamped to 0..255) and
    // `faded`, adding a colour element first when the mesh has none.
    static gpu::Hresult SetAlpha(D3DMesh* container, std::int32_t alpha);
    // A copy of the container and of the chain after it; null on failure.
    static D3DMesh* Clone(const D3DMesh* container);
};

// Callback of EnumMeshContainers: 0 stops the walk.
using MeshContainerCallback = int (*)(void* context, ObjectFrame* frame, D3DMesh* container,
                                      void* data);

// Walks every container of the hierarchy (the frame's containers, then its
// siblings, then its children); 1 when the walk finished, 0 when a callback
// stopped it.
int EnumMeshContainers(void* context, ObjectFrame* frame, MeshContainerCallback callback,
                       void* data);

// Data of the callbacks below.
struct MatchMaterialData {
    std::int32_t material = -1;                   // out
    std::vector<D3DMesh*>* containers = nullptr;  // optional out list
    const char* name = nullptr;
};
struct ReplaceMaterialData {
    std::uint32_t material = 0;
    D3DTexture* texture = nullptr;
};
struct GetMaterialTextureData {
    std::uint32_t material = 0;
    D3DTexture* texture = nullptr;  // out, with a reference
};
struct ApplyAlphaData {
    std::int32_t alpha = 255;
};
int MatchMaterialName(void* context, ObjectFrame* frame, D3DMesh* container, void* data);
int ReplaceMaterialTexture(void* context, ObjectFrame* frame, D3DMesh* container, void* data);
int GetMaterialTexture(void* context, ObjectFrame* frame, D3DMesh* container, void* data);
int ApplyMeshAlpha(void* context, ObjectFrame* frame, D3DMesh* container, void* data);

// Makes sure the container's vertices carry a colour element: a mesh without
// one is cloned with a white colour element added (for a skinned container
// both its source and its drawn mesh) and its saved colours become white.
// Nothing to do (kOk) when the element is there already.
gpu::Hresult CloneMeshWithColour(D3DMesh* container);
// Sets every vertex colour of the container to one ARGB value (also the
// colours SetAlpha starts from), adding a colour element first when the
// mesh has none.
gpu::Hresult SetMeshColour(D3DMesh* container, std::uint32_t argb);

// The first frame, searching the frame, its sibling's subtree, then its
// child's subtree, whose name ends with `suffix` (case-insensitively).
ObjectFrame* FindFrameBySuffix(ObjectFrame* frame, const char* suffix);
// Byte offset of the element in the mesh's vertices, or -1.
std::int32_t FindVertexElementOffset(const gpu::Mesh* mesh, std::uint8_t usage,
                                     std::uint8_t usage_index);
// Appends the element after the last one of stream 0 unless one of the same
// usage and index exists; `declaration` ends with kDeclEnd and has room.
int AppendVertexElement(std::vector<gpu::VertexElement>& declaration,
                        const gpu::VertexElement& element);
// The device world transform for drawing the container (identity when
// skinned), also kept as the application's current world matrix.
gpu::Hresult SetMeshWorldTransform(ObjectFrame* frame, D3DMesh* container);

// The allocator of the X-file loader for one object.
class AllocateHierarchy : public gpu::AllocateHierarchyInterface {
public:
    explicit AllocateHierarchy(D3DObject* owner) : owner_(owner) {}
    gpu::Hresult CreateFrame(const char* name, gpu::Frame** frame) override;
    gpu::Hresult CreateMeshContainer(const char* name, const gpu::MeshData* mesh_data,
                                     const gpu::XMaterial* materials, const void* effects,
                                     std::uint32_t num_materials, const std::uint32_t* adjacency,
                                     gpu::SkinInfo* skin_info,
                                     gpu::MeshContainer** container) override;
    gpu::Hresult DestroyFrame(gpu::Frame* frame) override;
    gpu::Hresult DestroyMeshContainer(gpu::MeshContainer* container) override;

    // Scans the file for material names (Material objects of each Mesh).
    gpu::Hresult LoadMaterialNames(const void* data, std::size_t size);

    struct Entry {
        std::string name;
        std::vector<std::string> materials;
    };
    const std::vector<Entry>& entries() const { return entries_; }

private:
    D3DObject* owner_;
    std::vector<Entry> entries_;
};

// The user-data loader of the X-file loader for one object.
class D3DObjLoadUserData : public gpu::LoadUserDataInterface {
public:
    explicit D3DObjLoadUserData(D3DObject* owner) : owner_(owner) {}
    gpu::Hresult LoadTopLevelData(const gpu::XFileData* data) override;
    gpu::Hresult LoadFrameChildData(gpu::Frame*, const gpu::XFileData*) override {
        return gpu::kOk;
    }
    gpu::Hresult LoadMeshChildData(gpu::MeshContainer* container,
                                   const gpu::XFileData* data) override;

private:
    D3DObject* owner_;
};

// The number of live containers (the mesh list).
std::size_t live_mesh_count();
