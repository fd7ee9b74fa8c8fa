// Meshes shaped after D3DX's: vertices of one layout (a flexible vertex
// format or a declaration), 16-bit triangle indices, one attribute (material
// number) per face, an attribute table of subsets, locks, clones into
// another layout and DrawSubset. The data lives in system memory; drawing
// hands it to the device as draws of resident data: the back end keeps a copy
// in GPU memory, sent again only after the mesh's data changed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/backend.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"
#include "platform/gpu/vertex_declaration.h"

namespace gpu {

class Device;

// Mesh options.
inline constexpr std::uint32_t kMesh32Bit = 0x1;
inline constexpr std::uint32_t kMeshVbSystemMem = 0x10;
inline constexpr std::uint32_t kMeshVbManaged = 0x20;
inline constexpr std::uint32_t kMeshVbWriteOnly = 0x40;
inline constexpr std::uint32_t kMeshVbDynamic = 0x80;
inline constexpr std::uint32_t kMeshIbSystemMem = 0x100;
inline constexpr std::uint32_t kMeshIbManaged = 0x200;
inline constexpr std::uint32_t kMeshIbWriteOnly = 0x400;
inline constexpr std::uint32_t kMeshIbDynamic = 0x800;
inline constexpr std::uint32_t kMeshManaged = kMeshVbManaged | kMeshIbManaged;
inline constexpr std::uint32_t kMeshSystemMem = kMeshVbSystemMem | kMeshIbSystemMem;

struct AttributeRange {
    std::uint32_t attrib_id = 0;
    std::uint32_t face_start = 0, face_count = 0;
    std::uint32_t vertex_start = 0, vertex_count = 0;
};

class Mesh : public Unknown {
public:
    // 32-bit indices are not offered: kErrInvalidCall with kMesh32Bit.
    static Hresult Create(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                          const VertexElement* declaration, Device* device, Mesh** mesh);
    static Hresult CreateFVF(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                             std::uint32_t fvf, Device* device, Mesh** mesh);

    std::uint32_t GetNumFaces() const { return std::uint32_t(attributes_.size()); }
    std::uint32_t GetNumVertices() const { return vertex_count_; }
    // 0 when the declaration has no flexible-format equivalent.
    std::uint32_t GetFVF() const { return fvf_; }
    // The elements followed by the end element.
    std::vector<VertexElement> GetDeclaration() const;
    std::uint32_t GetNumBytesPerVertex() const { return stride_; }
    std::uint32_t GetOptions() const { return options_; }
    Device* GetDevice() const { return device_; }

    Hresult LockVertexBuffer(std::uint32_t flags, void** data);
    Hresult UnlockVertexBuffer();
    Hresult LockIndexBuffer(std::uint32_t flags, void** data);
    Hresult UnlockIndexBuffer();
    Hresult LockAttributeBuffer(std::uint32_t flags, std::uint32_t** data);
    Hresult UnlockAttributeBuffer();

    // With `table` null, `size` receives the entry count.
    Hresult GetAttributeTable(AttributeRange* table, std::uint32_t* size) const;
    Hresult SetAttributeTable(const AttributeRange* table, std::uint32_t size);
    // Sorts the faces by attribute (stably) and builds the attribute table.
    void SortByAttribute();

    // Copies into a mesh of another layout: elements of the same usage and
    // index are copied (converted between float sizes), new ones are zero.
    Hresult CloneMeshFVF(std::uint32_t options, std::uint32_t fvf, Device* device,
                         Mesh** clone) const;
    Hresult CloneMesh(std::uint32_t options, const VertexElement* declaration, Device* device,
                      Mesh** clone) const;

    // Draws the faces of one attribute through the mesh's device.
    Hresult DrawSubset(std::uint32_t attribute);

    // Vertex-buffer locks that could write (all but read-only ones) so far.
    std::uint32_t vertex_write_locks() const { return vertex_write_locks_; }
    // Names the mesh's data to the back end (never reused by another mesh).
    std::uint64_t resident_id() const { return resident_id_; }

    ~Mesh() override;

private:
    Mesh(std::vector<VertexElement> elements, std::uint32_t fvf, std::uint32_t faces,
         std::uint32_t vertices, std::uint32_t options, Device* device);
    // The data the back end may copy: the vertices and indices as they are now.
    ResidentSource Resident() const;
    Hresult CloneInto(std::uint32_t options, std::vector<VertexElement> elements, std::uint32_t fvf,
                      Device* device, Mesh** clone) const;

    std::vector<VertexElement> elements_;
    std::uint32_t fvf_;
    std::uint32_t stride_;
    std::uint32_t vertex_count_;
    std::uint32_t options_;
    Device* device_;  // not owned: meshes live inside the device's life
    std::vector<std::uint8_t> vertices_;
    std::vector<std::uint16_t> indices_;
    std::vector<std::uint32_t> attributes_;
    std::vector<AttributeRange> table_;
    Ref<VertexDeclaration> declaration_;  // made on the first declared draw
    std::uint32_t vertex_write_locks_ = 0;
    // Bumped whenever the vertices or indices may have changed: a writing
    // lock, its unlock, a sort.
    std::uint64_t resident_id_ = NextResidentId();
    std::uint64_t version_ = 0;
    bool vertices_writing_ = false, indices_writing_ = false;
    // The back end that was handed the data, told when the mesh goes.
    std::weak_ptr<Backend> drawn_on_;
};

// The box around `count` positions `stride` bytes apart; kErrInvalidCall
// for no positions or a null argument.
Hresult ComputeBoundingBox(const Vector3* first, std::uint32_t count, std::uint32_t stride,
                           Vector3* min, Vector3* max);

}  // namespace gpu
