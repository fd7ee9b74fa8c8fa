// Building a collision mesh: face records, planes and the outline trace.
#include "field/collision_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "field/field_object.h"
#include "platform/gpu/d3dx_hierarchy.h"
#include "platform/gpu/d3dx_mesh.h"
#include "vlib/file_access.h"

namespace ombrel {

namespace {

constexpr float kTwoPi = 6.2831855f;
// cos(π/2) in single precision: slightly below 0, so vertical faces are
// ground as well.
const float kGroundThreshold = std::cos(1.5707963705062866f);

void Log(const char* prefix, const char* message) {
    DebugMessage("Collision: %s: %s", prefix, message);
}

gpu::Vector3 Sub(const gpu::Vector3& a, const gpu::Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Drops the height before normalising, so a sloping edge still gives a horizontal direction of
// full length.
gpu::Vector3 Flat(gpu::Vector3 v) {
    v.y = 0;
    return gpu::Vec3Normalize(v);
}

float WrapAngle(float a) {
    while (a < 0) a += kTwoPi;
    // A tiny negative angle plus 2π can round to exactly 2π; fmod brings that back to 0 and keeps
    // the range half open.
    return std::fmod(a, kTwoPi);
}

// Negative where the outline bends into the walkable area, positive at an ordinary convex corner.
// Arriving along +x and leaving along +z gives (-1, 0, 0) · (1, 0, 0) = -1; leaving along -z gives
// +1.
float CornerValue(const SOutlinePoint& p) {
    float value = gpu::Vec3Dot(p.in_reversed, p.out_normal);
    if (value == 0.0f) {
        // A product of 0 means straight on or folded right back. Opposed normals identify the
        // fold, which then counts as a negative corner; a straight run stays 0.
        const float normals = gpu::Vec3Dot(p.in_normal, p.out_normal);
        if (normals < 0.0f) value = normals;
    }
    return value;
}

}  // namespace

// The list holds the bare address, which is why the class cannot be copied and the destructor has
// to take it out again.
CCollisionMesh::CCollisionMesh() {
    CollisionMeshes().push_back(this);
}

CCollisionMesh::~CCollisionMesh() {
    auto& list = CollisionMeshes();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The current mesh is a plain pointer without ownership, so it would dangle if it were not
    // cleared here.
    if (CurrentCollisionMesh() == this) ClearCurrentCollisionMesh();
}

gpu::Vector3 CCollisionMesh::Corner(std::uint32_t face, int corner) const {
    return positions_[indices_[face * 3 + static_cast<std::uint32_t>(corner)]];
}

bool CCollisionMesh::IsGround(std::uint32_t face) const {
    return face_info_[face].normal.y > kGroundThreshold;
}

void CCollisionMesh::ClearMarks() {
    std::fill(face_marks_.begin(), face_marks_.end(), 0);
    std::fill(edge_marks_.begin(), edge_marks_.end(), 0);
}

// Copies the mesh into plain arrays and hands them to SetCollisionFromArrays. The members are
// first touched there, so a failure in this method leaves the earlier records as they were.
gpu::Hresult CCollisionMesh::SetCollisionFromMesh(gpu::Mesh* mesh, const gpu::XMaterial* materials,
                                                  std::uint32_t material_count) {
    constexpr const char* kPrefix = "SetCollisionFromMesh: ";
    const std::uint32_t faces = mesh != nullptr ? mesh->GetNumFaces() : 0;
    const std::uint32_t vertices = mesh != nullptr ? mesh->GetNumVertices() : 0;
    if (faces == 0 || vertices == 0) {
        Log(kPrefix, "invalid mesh-data.");
        return gpu::kErrFail;
    }
    std::uint32_t table_size = 0;
    // The first call, without a buffer, asks for the number of ranges; the second fills the table.
    mesh->GetAttributeTable(nullptr, &table_size);
    std::vector<gpu::AttributeRange> table(table_size);
    if (table_size != 0) mesh->GetAttributeTable(table.data(), &table_size);

    std::vector<gpu::ColorValue> diffuse;
    for (std::uint32_t i = 0; materials != nullptr && i < material_count; ++i) {
        diffuse.push_back(materials[i].material.diffuse);
    }
    void* data = nullptr;
    gpu::Hresult hr = mesh->LockIndexBuffer(0, &data);
    if (gpu::Failed(hr)) {
        Log(kPrefix, gpu::ResultName(hr));
        return hr;
    }
    std::vector<std::uint32_t> indices(std::size_t{faces} * 3);
    // The source indices are read as 16-bit values and widened. They are copied out before the
    // unlock, after which the pointer must not be used.
    const auto* source = static_cast<const std::uint16_t*>(data);
    std::copy(source, source + indices.size(), indices.begin());
    mesh->UnlockIndexBuffer();

    hr = mesh->LockVertexBuffer(0, &data);
    if (gpu::Failed(hr)) {
        Log(kPrefix, gpu::ResultName(hr));
        return hr;
    }
    std::vector<gpu::Vector3> positions(vertices);
    // Vertex layouts differ, so the declaration is searched for the first position element;
    // without one the offset stays 0.
    std::uint32_t position_offset = 0;
    for (const gpu::VertexElement& e : mesh->GetDeclaration()) {
        if (e.usage == gpu::kDeclUsagePosition && e.usage_index == 0) {
            position_offset = e.offset;
            break;
        }
    }
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    for (std::uint32_t i = 0; i < vertices; ++i) {
        std::memcpy(&positions[i],
                    static_cast<const std::uint8_t*>(data) + i * stride + position_offset,
                    sizeof(gpu::Vector3));
    }
    mesh->UnlockVertexBuffer();

    // One attribute per face from the table; 0 without one.
    std::vector<std::uint32_t> attributes(faces, 0);
    for (const gpu::AttributeRange& range : table) {
        if (range.attrib_id == 0xFFFFFFFFu) continue;
        // The count is tested by subtraction because face_start + face_count could overflow. A
        // start of 4 and a count of 3 mark faces 4, 5 and 6, cut off at the mesh's own face count.
        for (std::uint32_t f = range.face_start;
             f < faces && f - range.face_start < range.face_count; ++f) {
            attributes[f] = range.attrib_id;
        }
    }
    return SetCollisionFromArrays(std::move(positions), std::move(indices), std::move(attributes),
                                  std::move(diffuse));
}

gpu::Hresult CCollisionMesh::SetCollisionFromArrays(std::vector<gpu::Vector3> positions,
                                                    std::vector<std::uint32_t> indices,
                                                    std::vector<std::uint32_t> attributes,
                                                    std::vector<gpu::ColorValue> diffuse) {
    positions_ = std::move(positions);
    indices_ = std::move(indices);
    attributes_ = std::move(attributes);
    diffuse_ = std::move(diffuse);
    // An incomplete last triangle is dropped: 8 indices give 2 faces and keep 6. Attributes are
    // cut, or filled with 0, to one per face.
    const std::size_t faces = indices_.size() / 3;
    indices_.resize(faces * 3);
    attributes_.resize(faces, 0);
    if (faces == 0 || positions_.empty()) {
        Log("SetCollisionFromMesh: ", "invalid mesh-data.");
        return gpu::kErrFail;
    }
    // Later steps index positions_ without a check, so one bad index rejects the whole mesh. The
    // arrays have already been replaced by then.
    for (std::uint32_t index : indices_) {
        if (index >= positions_.size()) {
            Log("SetCollisionFromMesh: ", "invalid mesh-data.");
            return gpu::kErrFail;
        }
    }
    // Adjacency with epsilon 0: edges join where their ends are the same
    // points, walked in opposite directions.
    adjacency_ = gpu::GenerateAdjacency(positions_, indices_, 0.0f);
    // This has to come before CreatePointInfo, which needs the edge normals and the edge marks
    // sized here.
    if (!CreateFaceInfo()) return gpu::kErrFail;
    CreatePointInfo();
    return gpu::kOk;
}

bool CCollisionMesh::CreateFaceInfo() {
    constexpr const char* kPrefix = "CreateFaceInfo: ";
    // An empty diffuse list fails too, because each face's attribute must index a material.
    if (indices_.empty() || positions_.empty() || diffuse_.empty()) {
        Log(kPrefix, "error.");
        return false;
    }
    const std::size_t faces = indices_.size() / 3;
    // An attribute past the materials would index past the lists.
    for (std::uint32_t a : attributes_) {
        if (a >= diffuse_.size()) {
            Log(kPrefix, "error.");
            return false;
        }
    }
    // assign also empties the per-attribute lists, so building again does not add faces to the old
    // ones.
    centroids_.assign(faces, {});
    box_centres_.assign(faces, {});
    reach_.assign(faces, 0.0f);
    face_info_.assign(faces, {});
    planes_.assign(faces, {});
    ground_by_attribute_.assign(diffuse_.size(), {});
    faces_by_attribute_.assign(diffuse_.size(), {});
    face_marks_.assign(faces, 0);
    edge_marks_.assign(faces * 3, 0);
    for (std::uint32_t f = 0; f < faces; ++f) {
        const gpu::Vector3 p[3] = {Corner(f, 0), Corner(f, 1), Corner(f, 2)};
        centroids_[f] = {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3,
                         (p[0].z + p[1].z + p[2].z) / 3};
        gpu::Vector3 lo = p[0], hi = p[0];
        for (const gpu::Vector3& q : p) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        }
        box_centres_[f] = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        // Half the box's diagonal seen from above: a circle of this radius around the box centre
        // covers the face. A box of 6 by 8 gives 10 / 2 = 5.
        reach_[f] = std::hypot(hi.x - lo.x, hi.z - lo.z) / 2;
        SFaceInfo& info = face_info_[f];
        // The winding decides which way is up: (0,0,0), (0,0,1), (1,0,0) gives (0, 1, 0), a ground
        // face.
        info.normal = gpu::Vec3Normalize(gpu::Vec3Cross(Sub(p[0], p[1]), Sub(p[1], p[2])));
        for (int i = 0; i < 3; ++i) {
            const gpu::Vector3 e = gpu::Vec3Normalize(Sub(p[i], p[(i + 1) % 3]));
            // The edge direction turned a quarter in the horizontal plane. In the triangle above,
            // the edge from (0,0,0) to (0,0,1) gives (1, 0, 0), pointing inward to the third
            // corner.
            info.edge_normal[i] = gpu::Vec3Normalize(gpu::Vector3{-e.z, 0.0f, e.x});
        }
        planes_[f] = gpu::PlaneFromPoints(p[0], p[1], p[2]);
        // IsGround reads the stored normal, so it can be asked only after info.normal is set.
        if (IsGround(f)) ground_by_attribute_[attributes_[f]].push_back(f);
        faces_by_attribute_[attributes_[f]].push_back(f);
    }
    return true;
}

// Turns around `vertex` from face to face across shared edges until it meets a boundary edge.
// Returns that edge's face and sets edge_out, or returns -1 and leaves edge_out alone. `leave_out`
// is the edge the walk came in by.
std::int32_t CCollisionMesh::NextOutlineEdge(std::uint32_t face, int leave_out,
                                             std::uint32_t vertex, int* edge_out) const {
    const std::uint32_t faces = static_cast<std::uint32_t>(face_info_.size());
    const std::uint32_t first = face;
    // Each face is entered at most once per turn, so the walk ends.
    for (std::uint32_t guard = 0; guard <= faces; ++guard) {
        int across = -1;
        for (int e = 0; e < 3; ++e) {
            if (e == leave_out) continue;
            const std::uint32_t a = indices_[face * 3 + e];
            const std::uint32_t b = indices_[face * 3 + (e + 1) % 3];
            // Corners are compared by position, since vertices at one place can have different
            // indices and the adjacency joins them by position as well.
            const auto same = [this, vertex](std::uint32_t i) {
                const gpu::Vector3& p = positions_[i];
                const gpu::Vector3& q = positions_[vertex];
                return p.x == q.x && p.y == q.y && p.z == q.z;
            };
            const bool touches = same(a) || same(b);
            if (!touches) continue;
            // A neighbour number outside the face range marks an edge with no face beyond it,
            // which is the outline edge sought.
            if (adjacency_[face * 3 + e] >= faces) {
                *edge_out = e;
                return static_cast<std::int32_t>(face);
            }
            across = e;
        }
        if (across < 0) return -1;
        const std::uint32_t next = adjacency_[face * 3 + across];
        // Back at the first face, the vertex is surrounded by faces and has no outline edge to
        // offer.
        if (next == first) return -1;
        leave_out = -1;
        for (int e = 0; e < 3; ++e) {
            // Finds the edge shared with the face being left, so that the next turn goes onward
            // instead of back across it.
            if (adjacency_[next * 3 + e] == face) leave_out = e;
        }
        face = next;
    }
    return -1;
}

// Follows each untraced boundary edge around its outline and links the vertices both ways. For
// faces (0,1,2) and (0,2,3) the trace runs 0, 1, 2, 3: at vertex 2 it crosses the shared edge into
// the second face, and at vertex 0 it meets the marked first edge and stops.
bool CCollisionMesh::CreatePointInfo() {
    constexpr const char* kPrefix = "CreatePointInfo: ";
    const std::size_t faces = indices_.size() / 3;
    if (positions_.empty() || indices_.empty() || adjacency_.size() != faces * 3 ||
        face_info_.size() != faces) {
        Log(kPrefix, "error.");
        return true;
    }
    outline_.assign(positions_.size(), SOutlinePoint{});
    ClearMarks();
    // Fills the outgoing half of a record. `next` is provisional here; the trace replaces it with
    // the index from which the following edge really starts.
    const auto fill_out = [this](SOutlinePoint& p, std::uint32_t f, int e) {
        const std::uint32_t from = indices_[f * 3 + e];
        const std::uint32_t to = indices_[f * 3 + (e + 1) % 3];
        const gpu::Vector3& n = face_info_[f].edge_normal[e];
        p.face = static_cast<std::int32_t>(f);
        p.edge = e;
        p.angle_out = WrapAngle(std::atan2(n.z, n.x));
        p.out_normal = n;
        p.out_direction = Flat(Sub(positions_[to], positions_[from]));
        p.next = static_cast<std::int32_t>(to);
        p.on_outline = true;
    };
    // Fills the incoming half from the previous record. It runs after fill_out because the corner
    // value also needs the outgoing normal.
    const auto take_in = [](SOutlinePoint& p, const SOutlinePoint& previous, std::int32_t from) {
        p.angle_in = previous.angle_out;
        p.in_normal = previous.out_normal;
        p.in_reversed = {-previous.out_direction.x, 0.0f, -previous.out_direction.z};
        p.previous = from;
        p.has_in = 1;
        p.corner = CornerValue(p);
    };
    for (std::uint32_t f = 0; f < faces; ++f) {
        for (int e = 0; e < 3; ++e) {
            // Skips edges shared by two faces and edges an earlier trace has already taken, so no
            // outline is walked twice.
            if (adjacency_[f * 3 + e] < faces || edge_marks_[f * 3 + e] != 0) continue;
            edge_marks_[f * 3 + e] = 1;
            const std::uint32_t start = indices_[f * 3 + e];
            SOutlinePoint& first = outline_[start];
            fill_out(first, f, e);
            first.previous = -1;
            std::uint32_t face = f;
            int edge = e;
            std::uint32_t vertex = start;
            bool ran_out = false;
            for (;;) {
                const std::uint32_t at = indices_[face * 3 + (edge + 1) % 3];
                int next_edge = -1;
                const std::int32_t next_face = NextOutlineEdge(face, edge, at, &next_edge);
                if (next_face < 0) {
                    ran_out = true;
                    break;
                }
                const std::uint32_t nf = static_cast<std::uint32_t>(next_face);
                // An edge that is already marked ends the trace; on a closed outline this is the
                // edge it began with.
                if (edge_marks_[nf * 3 + next_edge] != 0) break;
                edge_marks_[nf * 3 + next_edge] = 1;
                const std::uint32_t begin = indices_[nf * 3 + next_edge];
                SOutlinePoint& p = outline_[begin];
                // Taken by value, so that filling p cannot change the data that take_in reads from
                // the previous vertex.
                const SOutlinePoint previous = outline_[vertex];
                fill_out(p, nf, next_edge);
                take_in(p, previous, static_cast<std::int32_t>(vertex));
                outline_[vertex].next = static_cast<std::int32_t>(begin);
                vertex = begin;
                face = nf;
                edge = next_edge;
            }
            const std::uint32_t last_end = indices_[face * 3 + (edge + 1) % 3];
            if (last_end != start) Log(kPrefix, "warning: The outline is not going around.");
            if (ran_out) Log(kPrefix, "warning: The outline has run out.");
            const SOutlinePoint last = outline_[vertex];
            // The first vertex's incoming side can be filled only now, when the last vertex of the
            // trace is known.
            take_in(outline_[start], last, static_cast<std::int32_t>(vertex));
        }
    }
    return true;
}

bool CCollisionMesh::IsRedFace(std::int32_t face) const {
    if (face < 0 || static_cast<std::size_t>(face) >= attributes_.size()) return false;
    const gpu::ColorValue& c = diffuse_[attributes_[face]];
    const auto byte = [](float v) {
        return v >= 1.0f ? 255 : v <= 0.0f ? 0 : static_cast<int>(v * 255.0f + 0.5f);
    };
    return byte(c.r) == 255 && byte(c.g) == 0 && byte(c.b) == 0;
}

std::size_t CCollisionMesh::TakeVisitedCount() {
    const std::size_t count = visited_count_;
    visited_count_ = 0;
    return count;
}

// The list is created on first use and does not own the meshes; their constructor and destructor
// keep it up to date.
std::vector<CCollisionMesh*>& CollisionMeshes() {
    static std::vector<CCollisionMesh*> list;
    return list;
}

namespace {
CCollisionMesh* g_current = nullptr;

// Keeps the first mesh container of the file with its materials.
class FirstMesh final : public gpu::AllocateHierarchyInterface {
public:
    gpu::Hresult CreateFrame(const char* frame_name, gpu::Frame** frame) override {
        auto made = std::make_unique<gpu::Frame>();
        if (frame_name != nullptr) made->name = frame_name;
        *frame = made.release();
        return gpu::kOk;
    }
    gpu::Hresult CreateMeshContainer(const char*, const gpu::MeshData* data,
                                     const gpu::XMaterial* materials, const void*,
                                     std::uint32_t count, const std::uint32_t*, gpu::SkinInfo*,
                                     gpu::MeshContainer** container) override {
        // Later containers are ignored. The shared reference keeps the mesh alive after the
        // hierarchy is destroyed.
        if (!mesh && data != nullptr && data->mesh != nullptr) {
            mesh = gpu::Ref<gpu::Mesh>::Share(data->mesh);
            this->materials.assign(materials, materials + count);
            // The copied materials would otherwise carry raw name pointers that this class does
            // not own; the collision needs just the diffuse colours.
            for (gpu::XMaterial& m : this->materials) m.texture_filename = nullptr;
        }
        *container = new gpu::MeshContainer();
        return gpu::kOk;
    }
    gpu::Hresult DestroyFrame(gpu::Frame* frame) override {
        delete frame;
        return gpu::kOk;
    }
    gpu::Hresult DestroyMeshContainer(gpu::MeshContainer* container) override {
        delete container;
        return gpu::kOk;
    }
    gpu::Ref<gpu::Mesh> mesh;
    std::vector<gpu::XMaterial> materials;
};

}  // namespace

CCollisionMesh* CurrentCollisionMesh() {
    return g_current;
}
void ClearCurrentCollisionMesh() {
    g_current = nullptr;
}

// Clears the result first, so each failing return leaves null there. The new mesh lists itself on
// construction and leaves the list again when a failure drops it.
gpu::Hresult Collision_Load(std::shared_ptr<CCollisionMesh>* out, const char* name) {
    constexpr const char* kPrefix = "Collision_Load: ";
    out->reset();
    auto mesh = std::make_shared<CCollisionMesh>();
    const std::string file = name != nullptr ? name : "";
    const auto data = LoadWholeFile(file.c_str());
    if (!data || data->empty()) {
        char text[4096];
        std::snprintf(text, sizeof text, "loading error. %s", file.c_str());
        Log(kPrefix, text);
        return gpu::kErrFail;
    }
    FirstMesh allocator;
    gpu::Frame* root = nullptr;
    gpu::Hresult hr =
        gpu::LoadMeshHierarchyFromXInMemory(data->data(), data->size(), gpu::kMeshSystemMem,
                                            nullptr, &allocator, nullptr, &root, nullptr);
    if (gpu::Succeeded(hr)) {
        // The frames can go at once, because the allocator holds its own mesh reference and
        // material copies.
        gpu::FrameDestroy(root, &allocator);
        hr = allocator.mesh ? mesh->SetCollisionFromMesh(
                                  allocator.mesh.Get(), allocator.materials.data(),
                                  static_cast<std::uint32_t>(allocator.materials.size()))
                            : gpu::kErrFail;
    }
    if (gpu::Failed(hr)) {
        Log(kPrefix, gpu::ResultName(hr));
        return hr;
    }
    mesh->name = file;
    // Reached on success alone, so a failed load leaves the earlier current mesh in place. The
    // pointer does not keep the mesh alive; the caller's shared pointer does.
    g_current = mesh.get();
    *out = std::move(mesh);
    return gpu::kOk;
}

// Cuts a move into steps of 0.9 × radius and a remainder. Length 2.0 with radius 0.5 gives a step
// of 0.45, so four steps of 0.45 and one of 0.2.
std::vector<float> SplitMove(float length, float radius) {
    const float step = radius * 0.9f;
    // A walker without size would make zero steps: it moves once.
    if (!(step > 0.0f) || length <= step) return {length};
    const float rest = std::fmod(length, step);
    // (length − rest) / step is a whole number up to rounding; rounding down
    // a 2.9999 would drop a whole step of the move.
    const int whole = static_cast<int>(std::lround((length - rest) / step));
    std::vector<float> steps(static_cast<std::size_t>(whole), step);
    // The remainder is appended even when it is 0, so the steps still add up to the length apart
    // from rounding.
    steps.push_back(rest);
    return steps;
}

}  // namespace ombrel
