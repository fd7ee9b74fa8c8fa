// Meshes: storage, locks, attribute tables, clones and subset drawing.
#include "platform/gpu/d3dx_mesh.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/gpu/device.h"

namespace gpu {
namespace {

// Limits that keep a broken request from allocating without bound.
constexpr std::uint32_t kMaxVertices = 1u << 24;
// A million-sized request stays within 32 bits: 16777216 faces give 50331648 indices, so products
// such as first_face * 3 in DrawSubset cannot wrap.
constexpr std::uint32_t kMaxFaces = 1u << 24;

// Gives the first match in stream 0, or null. The pointer aims into the caller's vector, so it
// holds only while that vector is neither changed nor freed.
const VertexElement* FindElement(const std::vector<VertexElement>& elements, std::uint8_t usage,
                                 std::uint8_t index) {
    for (const VertexElement& e : elements)
        if (e.stream == 0 && e.usage == usage && e.usage_index == index) return &e;
    return nullptr;
}

// Copies one element value, converting between float counts (missing
// floats are 0; the fourth float of a position defaults to 1).
void CopyElement(const VertexElement& from, const std::uint8_t* src, const VertexElement& to,
                 std::uint8_t* dst) {
    const std::uint32_t to_size = DeclTypeSize(to.type);
    // Equal types are copied byte for byte, which is the one way a non-float type carries over.
    if (from.type == to.type) {
        std::memcpy(dst, src, to_size);
        return;
    }
    // The comparison relies on the float types being numbered up to kDeclFloat4, with the other
    // types above it.
    const bool from_float = from.type <= kDeclFloat4, to_float = to.type <= kDeclFloat4;
    // Returning without a write gives zeros only because the constructor zero-fills the clone's
    // vertices.
    if (!from_float || !to_float) return;  // other conversions leave zeros
    // The defaults are set first and the source overwrites just the floats it has: a Float2 (5, 6)
    // becomes (5, 6, 0, 1) as a Float4, while a Float3 going to a Float2 loses its third value.
    float values[4] = {0, 0, 0, 1};
    std::memcpy(values, src, DeclTypeSize(from.type));
    std::memcpy(dst, values, to_size);
}

}  // namespace

// Members are initialised in the order the class declares them, so elements_ must stay ahead of
// stride_, and stride_ ahead of vertices_, which is sized from it. The arrays start zeroed: 12
// faces give 36 zero indices and 12 faces of attribute 0.
Mesh::Mesh(std::vector<VertexElement> elements, std::uint32_t fvf, std::uint32_t faces,
           std::uint32_t vertices, std::uint32_t options, Device* device)
    : elements_(std::move(elements)),
      fvf_(fvf),
      stride_(DeclarationVertexSize(elements_)),
      vertex_count_(vertices),
      options_(options),
      device_(device),
      vertices_(std::size_t(vertices) * stride_),
      indices_(std::size_t(faces) * 3),
      attributes_(faces) {}

Hresult Mesh::Create(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                     const VertexElement* declaration, Device* device, Mesh** mesh) {
    if (!mesh || !declaration) return kErrInvalidCall;
    *mesh = nullptr;
    // A 16-bit index reaches 0 to 65535, so 0x10000 vertices is the most a mesh can address and
    // the tighter of the two vertex limits.
    if (faces == 0 || vertices == 0 || faces > kMaxFaces || vertices > kMaxVertices ||
        vertices > 0x10000 || (options & kMesh32Bit))
        return kErrInvalidCall;
    std::vector<VertexElement> elements = DeclarationElements(declaration);
    if (!FindElement(elements, kDeclUsagePosition, 0) &&
        !FindElement(elements, kDeclUsagePositionT, 0))
        return kErrInvalidCall;
    for (const VertexElement& e : elements)
        if (DeclTypeSize(e.type) == 0) return kErrInvalidCall;
    // Worked out in its own statement because the next one moves the elements away.
    const std::uint32_t fvf = FvfFromDeclaration(elements);
    *mesh = new Mesh(std::move(elements), fvf, faces, vertices, options, device);
    return kOk;
}

Hresult Mesh::CreateFVF(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                        std::uint32_t fvf, Device* device, Mesh** mesh) {
    std::vector<VertexElement> elements = DeclarationFromFvf(fvf);
    if (elements.empty()) return kErrInvalidCall;
    // Create takes a bare pointer and finds the length by the end element, so the list must be
    // terminated here. Create then derives the stored format from the declaration again.
    elements.push_back(kDeclEnd);
    return Create(faces, vertices, options, elements.data(), device, mesh);
}

std::vector<VertexElement> Mesh::GetDeclaration() const {
    std::vector<VertexElement> out = elements_;
    out.push_back(kDeclEnd);
    return out;
}

Mesh::~Mesh() {
    // The weak pointer is empty for a mesh that was never drawn and expired when the back end went
    // first; in both cases there is nothing to release.
    if (const std::shared_ptr<Backend> backend = drawn_on_.lock())
        backend->ReleaseResident(resident_id_);
}

// A writing lock changes the version when taken (draws made while it is
// held send what was written so far) and again when given back.
Hresult Mesh::LockVertexBuffer(std::uint32_t flags, void** data) {
    if (!data) return kErrInvalidCall;
    // Read-only locks leave the version alone, so the back end's copy stays current and is not
    // sent again.
    if (!(flags & kLockReadOnly)) {
        ++vertex_write_locks_;
        ++version_;
        vertices_writing_ = true;
    }
    *data = vertices_.data();
    return kOk;
}

Hresult Mesh::UnlockVertexBuffer() {
    // A write lock and its unlock take version 0 to 2. A draw in between sends version 1, and this
    // second step makes the next draw send whatever was written after it.
    if (vertices_writing_) ++version_;
    vertices_writing_ = false;
    return kOk;
}

Hresult Mesh::LockIndexBuffer(std::uint32_t flags, void** data) {
    if (!data) return kErrInvalidCall;
    if (!(flags & kLockReadOnly)) {
        ++version_;
        indices_writing_ = true;
    }
    *data = indices_.data();
    return kOk;
}

Hresult Mesh::UnlockIndexBuffer() {
    if (indices_writing_) ++version_;
    indices_writing_ = false;
    return kOk;
}

// Attributes are not part of the resident data, so the version stays put. The attribute table is
// not updated either, and DrawSubset prefers it to this array; SortByAttribute rebuilds it after a
// change.
Hresult Mesh::LockAttributeBuffer(std::uint32_t, std::uint32_t** data) {
    if (!data) return kErrInvalidCall;
    *data = attributes_.data();
    return kOk;
}

Hresult Mesh::UnlockAttributeBuffer() {
    return kOk;
}

Hresult Mesh::GetAttributeTable(AttributeRange* table, std::uint32_t* size) const {
    if (!size) return kErrInvalidCall;
    // On entry the size is the room in the caller's array, on return the full count: with room for
    // 3 and 5 entries stored, 3 are copied and 5 is reported.
    if (table) std::copy_n(table_.begin(), std::min<std::size_t>(*size, table_.size()), table);
    *size = std::uint32_t(table_.size());
    return kOk;
}

Hresult Mesh::SetAttributeTable(const AttributeRange* table, std::uint32_t size) {
    if (!table && size) return kErrInvalidCall;
    for (std::uint32_t i = 0; i < size; ++i) {
        const AttributeRange& r = table[i];
        // The sums are 64-bit so that a start near the 32-bit limit cannot wrap round to a small
        // end. All ranges are checked before the assignment, so a refused table leaves the old one
        // in place.
        if (std::uint64_t(r.face_start) + r.face_count > GetNumFaces() ||
            std::uint64_t(r.vertex_start) + r.vertex_count > vertex_count_)
            return kErrInvalidCall;
    }
    table_.assign(table, table + size);
    return kOk;
}

// Reorders whole faces, leaving the vertices untouched. Attributes 2, 0, 2, 0 give the order 1, 3,
// 0, 2 and two ranges: attribute 0 from face 0 and attribute 2 from face 2, two faces each. The
// index and attribute arrays are replaced, so pointers from earlier locks on them go stale.
void Mesh::SortByAttribute() {
    const std::uint32_t faces = GetNumFaces();
    std::vector<std::uint32_t> order(faces);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return attributes_[a] < attributes_[b];
    });
    std::vector<std::uint16_t> indices(indices_.size());
    std::vector<std::uint32_t> attributes(faces);
    for (std::uint32_t i = 0; i < faces; ++i) {
        std::copy_n(indices_.begin() + std::ptrdiff_t(order[i]) * 3, 3,
                    indices.begin() + std::ptrdiff_t(i) * 3);
        attributes[i] = attributes_[order[i]];
    }
    indices_ = std::move(indices);
    ++version_;
    attributes_ = std::move(attributes);
    table_.clear();
    for (std::uint32_t f = 0; f < faces; ++f) {
        // Equal attributes are adjacent after the sort, so each attribute gets exactly one range.
        if (table_.empty() || table_.back().attrib_id != attributes_[f])
            table_.push_back({attributes_[f], f, 0, 0, 0});
        ++table_.back().face_count;
    }
    for (AttributeRange& r : table_) {
        // Every range holds at least one face, so both start values are always replaced. Indices
        // between 4 and 9 give vertex_start 4 and vertex_count 6, counting vertices in between
        // that no face uses.
        std::uint32_t low = ~0u, high = 0;
        for (std::uint32_t i = r.face_start * 3; i < (r.face_start + r.face_count) * 3; ++i) {
            low = std::min<std::uint32_t>(low, indices_[i]);
            high = std::max<std::uint32_t>(high, indices_[i]);
        }
        r.vertex_start = low;
        r.vertex_count = high - low + 1;
    }
}

Hresult Mesh::CloneInto(std::uint32_t options, std::vector<VertexElement> elements,
                        std::uint32_t fvf, Device* device, Mesh** clone) const {
    if (!clone) return kErrInvalidCall;
    *clone = nullptr;
    if (options & kMesh32Bit) return kErrInvalidCall;
    // The Ref owns the copy until Detach hands it to the caller.
    Ref<Mesh> copy(new Mesh(std::move(elements), fvf, GetNumFaces(), vertex_count_, options,
                            device ? device : device_));
    for (const VertexElement& to : copy->elements_) {
        const VertexElement* from = FindElement(elements_, to.usage, to.usage_index);
        if (!from) continue;
        for (std::uint32_t v = 0; v < vertex_count_; ++v)
            CopyElement(*from, vertices_.data() + std::size_t(v) * stride_ + from->offset, to,
                        copy->vertices_.data() + std::size_t(v) * copy->stride_ + to.offset);
    }
    // Vertices keep their count and order in the clone, so indices, attributes and table remain
    // valid unchanged.
    copy->indices_ = indices_;
    copy->attributes_ = attributes_;
    copy->table_ = table_;
    *clone = copy.Detach();
    return kOk;
}

Hresult Mesh::CloneMeshFVF(std::uint32_t options, std::uint32_t fvf, Device* device,
                           Mesh** clone) const {
    std::vector<VertexElement> elements = DeclarationFromFvf(fvf);
    if (elements.empty()) return kErrInvalidCall;
    // CloneInto expects the elements without an end element, so none is added, unlike in
    // CreateFVF.
    return CloneInto(options, std::move(elements), fvf, device, clone);
}

Hresult Mesh::CloneMesh(std::uint32_t options, const VertexElement* declaration, Device* device,
                        Mesh** clone) const {
    if (!declaration) return kErrInvalidCall;
    std::vector<VertexElement> elements = DeclarationElements(declaration);
    for (const VertexElement& e : elements)
        if (DeclTypeSize(e.type) == 0) return kErrInvalidCall;
    const std::uint32_t fvf = FvfFromDeclaration(elements);
    return CloneInto(options, std::move(elements), fvf, device, clone);
}

Hresult Mesh::DrawSubset(std::uint32_t attribute) {
    if (!device_) return kErrInvalidCall;
    if (fvf_ != 0) {
        device_->SetFVF(fvf_);
    } else {
        // The layout is fixed at construction, so one declaration serves all later draws.
        if (!declaration_) {
            const std::vector<VertexElement> declaration = GetDeclaration();
            if (Hresult hr =
                    device_->CreateVertexDeclaration(declaration.data(), declaration_.Put());
                Failed(hr))
                return hr;
        }
        device_->SetVertexDeclaration(declaration_.Get());
    }
    const ResidentSource source = Resident();
    // Remembered so that the destructor can release the copy; replaced only once the earlier back
    // end is gone.
    if (drawn_on_.expired()) drawn_on_ = device_->backend_handle();
    const auto draw = [&](std::uint32_t first_face, std::uint32_t faces) {
        return device_->DrawIndexedResident(source, PrimitiveType::kTriangleList, vertex_count_,
                                            faces, first_face * 3, kFmtIndex16, stride_);
    };
    if (!table_.empty()) {
        for (const AttributeRange& r : table_) {
            // The search goes on after a match, since a table given to SetAttributeTable may list
            // an attribute several times. An attribute with no range draws nothing and still
            // succeeds.
            if (r.attrib_id != attribute || r.face_count == 0) continue;
            if (Hresult hr = draw(r.face_start, r.face_count); Failed(hr)) return hr;
        }
        return kOk;
    }
    // Without a table, each run of faces of the attribute is one draw.
    for (std::uint32_t f = 0; f < GetNumFaces();) {
        if (attributes_[f] != attribute) {
            ++f;
            continue;
        }
        // Attributes 1, 1, 0, 1 drawn for attribute 1 make two draws: faces 0 and 1, then face 3.
        std::uint32_t end = f;
        while (end < GetNumFaces() && attributes_[end] == attribute) ++end;
        if (Hresult hr = draw(f, end - f); Failed(hr)) return hr;
        f = end;
    }
    return kOk;
}

// The pointers lead straight into the mesh's own arrays, so the result is taken afresh for each
// DrawSubset and not stored.
ResidentSource Mesh::Resident() const {
    return {resident_id_,
            version_,
            vertices_.data(),
            vertices_.size(),
            reinterpret_cast<const std::uint8_t*>(indices_.data()),
            indices_.size() * sizeof(std::uint16_t)};
}

Hresult ComputeBoundingBox(const Vector3* first, std::uint32_t count, std::uint32_t stride,
                           Vector3* min, Vector3* max) {
    if (!first || !min || !max || count == 0) return kErrInvalidCall;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(first);
    Vector3 low, high;
    for (std::uint32_t i = 0; i < count; ++i) {
        Vector3 p;
        // Copied as bytes because the stride may place a position where a Vector3 is not aligned.
        std::memcpy(&p, bytes + std::size_t(i) * stride, sizeof p);
        // Starting from the first point rather than zero keeps the origin out of a box that does
        // not contain it.
        if (i == 0) {
            low = high = p;
            continue;
        }
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    *min = low;
    *max = high;
    return kOk;
}

}  // namespace gpu
