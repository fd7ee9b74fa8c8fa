/*
 * Merges the still, rigid pieces of a stage into world-space meshes, so that many models can be
 * drawn as few subsets. BuildStageBatches sorts the pieces into square chunks and makes a
 * StageBatch for each, whose Rebuild copies the vertices as their frames place them and joins the
 * subsets that DrawAlike accepts. Draw compares the members and their containers with what was
 * merged, rebuilds after a change, then draws the whole chunk or leaves it to the members.
 * CoversCall tells them which, from what the last Draw stored in call_, so the carrier must draw
 * before its members ask.
 */
#include "graphics/field/stage_batch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_material.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/field/frame_containers.h"
#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/device.h"
#include "platform/gpu/vertex_declaration.h"

namespace {

// A merged mesh has 16-bit indices.
constexpr std::uint32_t kMaxVertices = 65536;

// Subset flags whose drawing changes over time, or reads more than the
// subset's own vertices, picture and states, or leans on the stencil.
constexpr std::uint32_t kChangingFlags =
    kExtendPoket | kExtendClip | kExtendTrans | kExtendWater | kExtendReflect | kExtendMulti |
    kExtendBump | kExtendNormalMap | kExtendReflectTargetOn | kExtendReflectTargetOff |
    kExtendCubeMap | kExtendEffectOnly | kExtendNormalLight | kExtendTrace1 | kExtendTrace2 |
    kExtendTrace3 | kExtendMovingWater;

// Null when the record has no extension or one of another type. SubsetKeepsStill turns away a
// drawn subset in that case, so DrawAlike and SubsetFor dereference the result without a test.
const SFieldMaterialExtend* ExtendOf(const SMeshMaterial& r) {
    return dynamic_cast<const SFieldMaterialExtend*>(r.extension.get());
}

// One flag in common is enough: flags 6 pass mask 4, while mask 0 takes nothing. A subset without
// vertices is left out whatever its flags.
bool Takes(const SMeshMaterial& r, std::uint32_t mask) {
    return !r.vertices.empty() && (r.flags & mask) != 0;
}

// The offset of a stream-0 element of the usage (index 0): -1 when there is
// none, -2 when it is there but not three floats.
std::int32_t Float3Offset(const std::vector<gpu::VertexElement>& layout, std::uint8_t usage) {
    // The closing element of a declaration has stream 0xFF, so the stream test skips it too.
    for (const gpu::VertexElement& e : layout) {
        if (e.stream != 0 || e.usage != usage || e.usage_index != 0) continue;
        return e.type == gpu::kDeclFloat3 ? e.offset : -2;
    }
    return -1;
}

// The merged vertices are moved here with one matrix per container, so a layout must lie wholly in
// stream 0 and hold neither positions already on the screen nor blend data, which would need a
// matrix per vertex.
bool LayoutMergeable(const gpu::Mesh& mesh) {
    const std::vector<gpu::VertexElement> layout = mesh.GetDeclaration();
    for (const gpu::VertexElement& e : layout) {
        if (e.stream == 0xFF) break;
        if (e.stream != 0 || e.usage == gpu::kDeclUsagePositionT ||
            e.usage == gpu::kDeclUsageBlendWeight || e.usage == gpu::kDeclUsageBlendIndices)
            return false;
    }
    // A position is required. The three directions may be missing (-1) but not stored in another
    // format (-2), since AppendVertices reads and writes three floats at each offset it gets.
    return Float3Offset(layout, gpu::kDeclUsagePosition) >= 0 &&
           Float3Offset(layout, gpu::kDeclUsageNormal) >= -1 &&
           Float3Offset(layout, gpu::kDeclUsageTangent) >= -1 &&
           Float3Offset(layout, gpu::kDeclUsageBinormal) >= -1;
}

// An empty subset passes untested because AddFaces skips it; it puts nothing into the merged mesh.
bool SubsetKeepsStill(const D3DMesh& c, const SMeshMaterial& r) {
    if (r.vertices.empty()) return true;
    const auto subset = static_cast<std::size_t>(r.subset);
    const SFieldMaterialExtend* x = ExtendOf(r);
    // The last tests keep the subset number inside material_copies and textures, which DrawAlike
    // and Finish index without a check of their own.
    return r.draw == DrawFieldSubset && r.update == nullptr &&
           (r.render_group == 1 || r.render_group == 4) && (r.flags & kChangingFlags) == 0 &&
           x != nullptr && x->common.animation_frames.empty() && x->layer_count() == 0 &&
           r.subset >= 0 && subset < c.material_copies.size() && subset < c.textures.size();
}

// A container is taken whole or not at all: one subset that changes keeps out the others as well.
// A mesh over the vertex limit would not fit even into an empty merged mesh.
bool ContainerKeepsStill(const D3DMesh& c) {
    const gpu::Mesh* mesh = c.mesh();
    if (mesh == nullptr || c.skin_info != nullptr || c.skin_source || c.faded ||
        mesh->GetNumVertices() > kMaxVertices || !LayoutMergeable(*mesh))
        return false;
    return std::all_of(c.subset_materials.begin(), c.subset_materials.end(),
                       [&](const SMeshMaterial& r) { return SubsetKeepsStill(c, r); });
}

// The list of second textures may be shorter than the subsets. A missing entry reads as null and
// so compares equal to a stored null.
D3DTexture* SecondTexture(const D3DMesh& c, std::size_t subset) {
    return subset < c.second_textures.size() ? c.second_textures[subset] : nullptr;
}

// Compares bits, not values: 0 and -0 differ, which at worst makes a member leave its batch, while
// a matrix holding NaN still equals its own copy.
bool SameMatrix(const gpu::Matrix& a, const gpu::Matrix& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether two subsets draw alike wherever their vertices lie: the same
// states, material, pictures and vertex alpha (which picks the program).
bool DrawAlike(const D3DMesh& ca, const SMeshMaterial& a, gpu::AlphaSpan alpha_a, const D3DMesh& cb,
               const SMeshMaterial& b, gpu::AlphaSpan alpha_b) {
    // Both records must have passed SubsetKeepsStill and have vertices; otherwise the extension
    // may be null or the subset number out of range.
    const SCommonMaterialExtend& ma = ExtendOf(a)->common;
    const SCommonMaterialExtend& mb = ExtendOf(b)->common;
    const auto sa = static_cast<std::size_t>(a.subset), sb = static_cast<std::size_t>(b.subset);
    return a.render_group == b.render_group && a.level == b.level && a.flags == b.flags &&
           a.draw == b.draw && ma.depth_test == mb.depth_test && ma.depth_write == mb.depth_write &&
           ma.cull_mode == mb.cull_mode && ma.depth_bias == mb.depth_bias &&
           alpha_a.low == alpha_b.low && alpha_a.high == alpha_b.high &&
           ca.textures[sa] == cb.textures[sb] && SecondTexture(ca, sa) == SecondTexture(cb, sb) &&
           std::memcmp(&ca.material_copies[sa].material, &cb.material_copies[sb].material,
                       sizeof(gpu::Material)) == 0;
}

// None when there is no device, fog is off or a state cannot be read; Look then leaves no member
// out for distance.
std::optional<float> FogEnd() {
    gpu::Device* d = d3d_app != nullptr ? d3d_app->device : nullptr;
    std::uint32_t fog = 0, bits = 0;
    if (d == nullptr || gpu::Failed(d->GetRenderState(gpu::kRsFogEnable, &fog)) || fog == 0 ||
        gpu::Failed(d->GetRenderState(gpu::kRsFogEnd, &bits)))
        return std::nullopt;
    float end = 0;
    // The render state carries the float's bits in an integer, so they are copied over; a numeric
    // conversion would give a wrong distance.
    std::memcpy(&end, &bits, sizeof end);
    return end;
}

struct RecordState {
    std::int32_t group = 0, level = 0;
    std::uint32_t flags = 0;
    SubsetDrawCallback draw = nullptr;
    SubsetUpdateCallback update = nullptr;
    std::size_t vertex_count = 0;
    // Defaulted, so a field added here joins the comparison by itself, provided StateOf fills it
    // in.
    bool operator==(const RecordState&) const = default;
};

RecordState StateOf(const SMeshMaterial& r) {
    return {r.render_group, r.level, r.flags, r.draw, r.update, r.vertices.size()};
}

}  // namespace

bool CanJoinStageBatch(const CModel& model) {
    // The bounds are required because Look and BuildStageBatches dereference them. The flag test
    // wants the drawn flag set and the mirrored one clear: a model with both is refused like one
    // with neither.
    const D3DObject* o = model.object;
    if (o == nullptr || !o->bounds || o->controller || !model.IsRigid() ||
        model.draw_hook != nullptr || (model.flags & (kModelDrawn | kModelMirrored)) != kModelDrawn)
        return false;
    return EveryContainer(o->frame_root,
                          [](ObjectFrame*, D3DMesh* c) { return ContainerKeepsStill(*c); });
}

// What a member's drawing depends on, as it was merged.
struct StageBatch::Member {
    // The model is not owned. One that goes away must first be taken out with Forget, or later
    // walks over the members would follow a dead pointer.
    CModel* model = nullptr;
    D3DObject* object = nullptr;
    gpu::Matrix world, offset;
};

// A merged container's source as it was merged: a change of any of it
// merges the chunk again.
struct StageBatch::Snapshot {
    D3DMesh* container = nullptr;
    // Kept for comparison only, with no reference held, like the textures below.
    gpu::Mesh* mesh = nullptr;
    std::uint64_t resident = 0;
    std::uint32_t writes = 0;
    bool faded = false;
    std::vector<D3DTexture*> textures, second_textures;
    std::vector<gpu::Material> materials;
    std::vector<RecordState> records;

    static Snapshot Of(D3DMesh* c) {
        // Needs a container with a mesh, which ContainerKeepsStill has already made sure of.
        Snapshot s;
        s.container = c;
        s.mesh = c->mesh();
        s.resident = s.mesh->resident_id();
        s.writes = s.mesh->vertex_write_locks();
        s.faded = c->faded;
        s.textures = c->textures;
        s.second_textures = c->second_textures;
        for (const gpu::XMaterial& m : c->material_copies) s.materials.push_back(m.material);
        for (const SMeshMaterial& r : c->subset_materials) s.records.push_back(StateOf(r));
        return s;
    }
    bool Current() const {
        const D3DMesh& c = *container;
        // The mesh pointer is compared before anything is asked of the mesh: if the container has
        // another one by now, the old one may be gone and must not be touched. The sizes are
        // compared here so that the loops below stay in range.
        if (c.mesh() != mesh || mesh->resident_id() != resident ||
            mesh->vertex_write_locks() != writes || c.faded != faded || c.textures != textures ||
            c.second_textures != second_textures || c.material_copies.size() != materials.size() ||
            c.subset_materials.size() != records.size())
            return false;
        for (std::size_t i = 0; i < materials.size(); ++i)
            if (std::memcmp(&c.material_copies[i].material, &materials[i], sizeof materials[i]) !=
                0)
                return false;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (!(StateOf(c.subset_materials[i]) == records[i])) return false;
        return true;
    }
};

// One merged mesh of one vertex layout, as a container of its own whose
// subsets are the merged ones.
struct StageBatch::Merged {
    std::vector<gpu::VertexElement> layout;
    std::uint32_t stride = 0;
    std::uint32_t vertex_count = 0;
    // Gathered by Rebuild and emptied by Finish once the mesh holds them. There are three indices
    // and one attribute per face, so the length of attributes is the face count.
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint32_t> attributes;
    // Per merged subset: the first source subset, which the others draw
    // alike, and its vertex alpha.
    struct Source {
        // Points into the source containers, which may change after the merge; Finish therefore
        // clears the list when it has copied what it needs.
        const D3DMesh* container;
        const SMeshMaterial* record;
        gpu::AlphaSpan alpha;
    };
    std::vector<Source> sources;
    std::vector<SMeshMaterial> records;
    gpu::Ref<D3DMesh> container;

    // Adds the faces of each drawn subset of the container, whose vertices
    // start at `base`, under the merged subset that draws alike; false when
    // the mesh cannot be read.
    bool AddFaces(D3DMesh* c, std::uint32_t base);
    // The merged subset that draws as the container's subset, made when new.
    std::uint32_t SubsetFor(D3DMesh* c, SMeshMaterial& r);
    // Makes the mesh and its container; false when the mesh cannot be made.
    bool Finish(gpu::Device* device);
};

// One number k serves as the index into sources and records, as the merged record's subset and as
// the attribute of its faces. The two lists must therefore grow together and keep their order.
std::uint32_t StageBatch::Merged::SubsetFor(D3DMesh* c, SMeshMaterial& r) {
    const gpu::AlphaSpan alpha = SubsetVertexAlpha(c, &r);
    const auto found = std::find_if(sources.begin(), sources.end(), [&](const Source& s) {
        return DrawAlike(*s.container, *s.record, s.alpha, *c, r, alpha);
    });
    const auto k = static_cast<std::uint32_t>(found - sources.begin());
    if (found != sources.end()) return k;
    sources.push_back({c, &r, alpha});
    SMeshMaterial& merged = records.emplace_back();
    merged.subset = static_cast<std::int32_t>(k);
    merged.render_group = r.render_group;
    merged.level = r.level;
    merged.flags = r.flags;
    merged.draw = r.draw;
    merged.light_direction = r.light_direction;
    // A copy of the whole extension, so that changes to the source's later on do not reach the
    // merged subset; what refers to the source's own mesh is reset below.
    auto x = std::make_unique<SFieldMaterialExtend>(*ExtendOf(r));
    x->vertex_alpha_mesh = 0;
    // The member's box lies in its own space, not round the merged mesh.
    x->box_known = false;
    merged.extension = std::move(x);
    return k;
}

// `base` is the index AppendVertices gave for this container in this merged mesh. If a vertex list
// starts at 300, source index 7 becomes 307. Rebuild's vertex limit keeps the sum within 16 bits.
bool StageBatch::Merged::AddFaces(D3DMesh* c, std::uint32_t base) {
    gpu::Mesh* mesh = c->mesh();
    void* index_data = nullptr;
    std::uint32_t* face_attributes = nullptr;
    if (gpu::Failed(mesh->LockIndexBuffer(gpu::kLockReadOnly, &index_data))) return false;
    if (gpu::Failed(mesh->LockAttributeBuffer(gpu::kLockReadOnly, &face_attributes))) {
        // The index lock is already held, so it has to be released before giving up.
        mesh->UnlockIndexBuffer();
        return false;
    }
    const auto* index = static_cast<const std::uint16_t*>(index_data);
    for (SMeshMaterial& r : c->subset_materials) {
        if (r.vertices.empty()) continue;
        // Subsets of one container can share a merged subset too, so k may come back more than
        // once and its vertex list goes on growing.
        const std::uint32_t k = SubsetFor(c, r);
        for (const std::uint16_t v : r.vertices)
            records[k].vertices.push_back(static_cast<std::uint16_t>(base + v));
        for (std::uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
            // Faces whose attribute matches no drawn subset are never copied, though their
            // vertices stay in the merged buffer.
            if (face_attributes[f] != static_cast<std::uint32_t>(r.subset)) continue;
            for (std::uint32_t i = 0; i < 3; ++i)
                indices.push_back(static_cast<std::uint16_t>(base + index[f * 3 + i]));
            attributes.push_back(k);
        }
    }
    mesh->UnlockAttributeBuffer();
    mesh->UnlockIndexBuffer();
    return true;
}

bool StageBatch::Merged::Finish(gpu::Device* device) {
    gpu::Ref<gpu::Mesh> mesh;
    // The mesh is made from the attribute and vertex counts, so this must come after every
    // AddFaces for this group and before the lists are emptied.
    if (gpu::Failed(gpu::Mesh::Create(static_cast<std::uint32_t>(attributes.size()), vertex_count,
                                      gpu::kMeshManaged, layout.data(), device, mesh.Put())))
        return false;
    void* data = nullptr;
    if (gpu::Succeeded(mesh->LockVertexBuffer(0, &data))) {
        std::memcpy(data, vertices.data(), vertices.size());
        mesh->UnlockVertexBuffer();
    }
    if (gpu::Succeeded(mesh->LockIndexBuffer(0, &data))) {
        std::memcpy(data, indices.data(), indices.size() * sizeof(std::uint16_t));
        mesh->UnlockIndexBuffer();
    }
    std::uint32_t* face_attributes = nullptr;
    if (gpu::Succeeded(mesh->LockAttributeBuffer(0, &face_attributes))) {
        std::copy(attributes.begin(), attributes.end(), face_attributes);
        mesh->UnlockAttributeBuffer();
    }
    // Sorting comes after the attributes are written and before the attribute table is read below,
    // as the table describes the sorted faces.
    mesh->SortByAttribute();

    container = gpu::Ref<D3DMesh>(new D3DMesh);
    D3DMesh& c = *container;
    c.SetMesh(mesh.Get());
    c.num_materials = static_cast<std::uint32_t>(sources.size());
    for (const Source& s : sources) {
        const auto subset = static_cast<std::size_t>(s.record->subset);
        gpu::XMaterial material = s.container->material_copies[subset];
        // The copied pointer would still lead to the source container's string, so it is dropped.
        material.texture_filename = nullptr;
        c.material_copies.push_back(material);
        D3DTexture* texture = s.container->textures[subset];
        D3DTexture* second = SecondTexture(*s.container, subset);
        // The merged container keeps these pointers beside the source's, so it takes a reference
        // of its own for each.
        if (texture != nullptr) texture->AddRef();
        if (second != nullptr) second->AddRef();
        c.textures.push_back(texture);
        c.second_textures.push_back(second);
        c.special_flags.push_back(0);
        c.material_names.emplace_back();
    }
    std::uint32_t entries = 0;
    // The first call asks only for the number of entries, the second fills the resized table.
    mesh->GetAttributeTable(nullptr, &entries);
    c.attribute_table.resize(entries);
    if (entries != 0) mesh->GetAttributeTable(c.attribute_table.data(), &entries);
    // Moves the records out, so SubsetFor must not be used on this group afterwards.
    c.subset_materials = std::move(records);
    c.subset_material_users = 1;
    sources.clear();
    vertices = {};
    indices = {};
    attributes = {};
    return true;
}

// The members are marked before Rebuild, which clears the mark again on those it cannot take. The
// batch may therefore end up with fewer members than it was given, or none.
StageBatch::StageBatch(std::vector<CModel*> members) {
    for (CModel* model : members) {
        members_.push_back({model, model->object, model->world, model->offset});
        model->batched_in_ = this;
    }
    Rebuild();
}

StageBatch::~StageBatch() {
    for (const Member& m : members_) m.model->batched_in_ = nullptr;
}

std::size_t StageBatch::member_count() const {
    return members_.size();
}

std::size_t StageBatch::subset_count() const {
    std::size_t count = 0;
    // The container is present here because Rebuild erases the groups that did not get one.
    for (const Merged& m : merged_) count += m.container->subset_materials.size();
    return count;
}

// Only marks the batch; the member's faces stay in the merged mesh until the next Draw that has
// something to draw finds it invalid and rebuilds.
void StageBatch::Forget(CModel* member) {
    std::erase_if(members_, [&](const Member& m) { return m.model == member; });
    member->batched_in_ = nullptr;
    dirty_ = true;
}

namespace {

// Copies the container's vertices, placed by the frame's matrix, to the end
// of the merged ones; gives the index of the first, none when they cannot be
// read.
std::optional<std::uint32_t> AppendVertices(const D3DMesh& c, const gpu::Matrix& place,
                                            const std::vector<gpu::VertexElement>& layout,
                                            std::vector<std::uint8_t>& out, gpu::Vector3& low,
                                            gpu::Vector3& high) {
    gpu::Mesh* mesh = c.mesh();
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    const std::uint32_t count = mesh->GetNumVertices();
    // The vertices are copied first and moved in place afterwards, so the source mesh is only
    // read. `low` and `high` carry over from call to call and grow to the box of the whole chunk.
    const std::size_t start = out.size();
    void* data = nullptr;
    if (gpu::Failed(mesh->LockVertexBuffer(gpu::kLockReadOnly, &data))) return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + std::size_t{count} * stride);
    mesh->UnlockVertexBuffer();
    const std::int32_t position = Float3Offset(layout, gpu::kDeclUsagePosition);
    const std::int32_t directions[] = {Float3Offset(layout, gpu::kDeclUsageNormal),
                                       Float3Offset(layout, gpu::kDeclUsageTangent),
                                       Float3Offset(layout, gpu::kDeclUsageBinormal)};
    for (std::uint32_t v = 0; v < count; ++v) {
        std::uint8_t* vertex = out.data() + start + std::size_t{v} * stride;
        gpu::Vector3 p;
        // Copied out and back, since a position inside packed vertex bytes need not be aligned as
        // a Vector3.
        std::memcpy(&p, vertex + position, sizeof p);
        p = gpu::Vec3TransformCoord(p, place);
        std::memcpy(vertex + position, &p, sizeof p);
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        // The fixed stages and the effects normalise what they read, so
        // directions turn with the matrix and keep the length it gives.
        for (const std::int32_t offset : directions) {
            if (offset < 0) continue;
            gpu::Vector3 n;
            std::memcpy(&n, vertex + offset, sizeof n);
            n = gpu::Vec3TransformNormal(n, place);
            std::memcpy(vertex + offset, &n, sizeof n);
        }
    }
    // Bytes to vertices: with a stride of 32 and 3200 bytes already there, the first new vertex is
    // number 100.
    return static_cast<std::uint32_t>(start / stride);
}

}  // namespace

// Starts from nothing each time, so a change to one container merges the whole chunk again.
// Members that no longer qualify are let go first and draw themselves from then on.
void StageBatch::Rebuild() {
    dirty_ = false;
    merged_.clear();
    snapshots_.clear();
    // Stays -1 when nothing is merged. Draw then finds no subset and returns before Look could use
    // it.
    radius_ = -1;
    std::erase_if(members_, [](const Member& m) {
        if (CanJoinStageBatch(*m.model)) return false;
        m.model->batched_in_ = nullptr;
        return true;
    });
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr) {
        for (const Member& m : members_) m.model->batched_in_ = nullptr;
        members_.clear();
        return;
    }

    // An inverted box, so that the first vertex replaces both corners.
    gpu::Vector3 low{3.4e38f, 3.4e38f, 3.4e38f}, high{-3.4e38f, -3.4e38f, -3.4e38f};
    bool failed = false;
    for (Member& m : members_) {
        if (failed) break;
        CModel& model = *m.model;
        m.object = model.object;
        m.world = model.world;
        m.offset = model.offset;
        D3DObject* o = model.object;
        o->root_transform = gpu::MatrixMultiply(model.offset, model.world);
        // The frames' combined matrices are read in the walk below, so they are brought up to date
        // for this member just before it.
        UpdateFrameMatrices(o->frame_root, o->root_transform);
        EveryContainer(o->frame_root, [&](ObjectFrame* frame, D3DMesh* c) {
            gpu::Mesh* mesh = c->mesh();
            std::vector<gpu::VertexElement> layout = mesh->GetDeclaration();
            // Takes the first group of the same layout with room left. With 40000 vertices in it,
            // a mesh of 25536 still fits (65536 in all), while one of 25537 opens another group.
            auto target = std::find_if(merged_.begin(), merged_.end(), [&](const Merged& g) {
                return g.layout == layout &&
                       g.vertex_count + mesh->GetNumVertices() <= kMaxVertices;
            });
            if (target == merged_.end()) {
                merged_.emplace_back();
                // Adding to the vector invalidates its iterators, so the target is taken anew.
                target = std::prev(merged_.end());
                target->layout = std::move(layout);
                target->stride = mesh->GetNumBytesPerVertex();
            }
            Merged& g = *target;
            const std::optional<std::uint32_t> appended =
                AppendVertices(*c, frame->combined, g.layout, g.vertices, low, high);
            g.vertex_count = static_cast<std::uint32_t>(g.vertices.size() / g.stride);
            // AddFaces runs only when the vertices were appended, as it needs their first index.
            // Returning false below ends the walk, and the outer loop stops at the next member.
            failed = !appended || !g.AddFaces(c, *appended);
            if (failed) return false;
            // A container met again through another member is recorded once; its state is the same
            // for both.
            if (std::none_of(snapshots_.begin(), snapshots_.end(),
                             [&](const Snapshot& s) { return s.container == c; }))
                snapshots_.push_back(Snapshot::Of(c));
            return true;
        });
    }

    for (Merged& g : merged_) {
        if (failed) break;
        // A group without faces gets no mesh and no container, and is erased below.
        if (!g.attributes.empty()) failed = !g.Finish(device);
    }
    // A chunk that could not be merged whole is drawn by its members.
    if (failed) {
        merged_.clear();
        snapshots_.clear();
        for (const Member& m : members_) m.model->batched_in_ = nullptr;
        members_.clear();
        return;
    }
    std::erase_if(merged_, [](const Merged& g) { return !g.container; });
    if (!merged_.empty()) {
        // The sphere round the box: corners (0, 0, 0) and (6, 0, 8) give the centre (3, 0, 4) and
        // the radius 5, half the diagonal.
        centre_ = (low + high) * 0.5f;
        radius_ = 0.5f * gpu::Vec3Length(high - low);
    }
}

// Not a mere test: members that changed are released here, and the caller has to rebuild when it
// answers false, because their faces are still in the merged mesh.
bool StageBatch::StillValid() {
    bool valid = !dirty_;
    std::erase_if(members_, [&](const Member& m) {
        const CModel& model = *m.model;
        if (model.object == m.object && SameMatrix(model.world, m.world) &&
            SameMatrix(model.offset, m.offset) && model.draw_hook == nullptr &&
            (model.flags & (kModelDrawn | kModelMirrored)) == kModelDrawn)
            return false;
        // Moved, hidden, hooked or given another object: it draws itself.
        m.model->batched_in_ = nullptr;
        valid = false;
        return true;
    });
    // The snapshots are looked at only if no member has left, since the containers of one that did
    // may no longer exist.
    return valid && std::all_of(snapshots_.begin(), snapshots_.end(),
                                [](const Snapshot& s) { return s.Current(); });
}

// Needs merged bounds and, outside the shadow map pass, a d3d_app; Draw checks both before
// calling.
StageBatch::Sight StageBatch::Look(std::uint32_t pass) const {
    const auto count = [&](auto&& pred) {
        return static_cast<std::size_t>(std::count_if(members_.begin(), members_.end(), pred));
    };
    const auto answer = [&](std::size_t seen) {
        // Zero is tested first, so a batch without members counts as unseen, not as wholly seen.
        return seen == 0 ? Sight::kNone : seen == members_.size() ? Sight::kAll : Sight::kSome;
    };
    // The shadow map's casters are the members the view lets through.
    if ((pass & kFieldPassShadowMap) != 0)
        return answer(count([](const Member& m) { return m.model->IsVisible(); }));

    // A chunk outside the view's depth range or side planes shows nothing.
    const D3DApplication& app = *d3d_app;
    const gpu::Vector3 c = gpu::Vec3TransformCoord(centre_, app.view);
    // Tests the sphere's near and far ends, not its centre: with the far plane at 1000, a centre
    // at depth 1020 and a radius of 30 still reaches 990 and stays in.
    if (app.near_z > c.z + radius_ || c.z - radius_ > app.far_z) return Sight::kNone;
    if (!SphereMeetsViewVolume(c, radius_)) return Sight::kNone;
    // Members beyond the fog's end are left out, as their own test does.
    const std::optional<float> fog_end = FogEnd();
    // If even the farthest point of the chunk lies before the fog's end, no member can be beyond
    // it, and the test of each is saved.
    if (!fog_end || c.z + radius_ <= *fog_end) return Sight::kAll;
    return answer(count([&](const Member& m) {
        // The bounds are in the object's own space, so they go through offset, world and view in
        // turn. With the fog ending at 500, a member at depth 510 with radius 20 reaches 490 and
        // counts; one at 530 does not.
        const gpu::Matrix placed =
            gpu::MatrixMultiply(gpu::MatrixMultiply(m.offset, m.world), app.view);
        const ModelBounds& b = *m.object->bounds;
        return gpu::Vec3TransformCoord(b.centre, placed).z - b.radius <= *fog_end;
    }));
}

gpu::Hresult StageBatch::Draw(CModel* carrier, std::int32_t group, std::int32_t level,
                              std::uint32_t mask, void* user) {
    const std::uint32_t pass = field_render_state().pass_flags;
    // Stored before any return, with covered set: when the batch has nothing to draw for this
    // call, or the chunk is out of sight, the members need not draw either.
    call_ = {group, level, mask, pass, true};
    const auto wanted = [&](const SMeshMaterial& r, std::int32_t l) {
        return Takes(r, mask) && r.render_group == group && (l == INT_MAX || r.level == l);
    };
    // The highest level with something to draw in this call, -1 for none.
    const auto top = [&] {
        std::int32_t highest = -1;
        for (const Merged& g : merged_)
            for (const SMeshMaterial& r : g.container->subset_materials)
                if (wanted(r, level)) highest = std::max(highest, r.level);
        return highest;
    };
    // Members hold nothing outside the merged groups, so a call for none of
    // them is answered without looking at the members again.
    if (top() < 0) return gpu::kOk;
    // The highest level is looked up again after this, because a rebuild may have changed or
    // removed the merged subsets.
    if (!StillValid()) Rebuild();
    const std::int32_t last_level = top();
    if (d3d_app == nullptr || last_level < 0) return gpu::kOk;

    const Sight sight = Look(pass);
    // The merged mesh cannot show just some of its members, so the call is handed back to them.
    // When none is in sight the call stays covered and nothing is drawn.
    if (sight == Sight::kSome) call_.covered = false;
    if (sight != Sight::kAll) return gpu::kOk;

    // The merged vertices are in world space.
    if (gpu::Hresult hr = SetMeshWorldTransform(&identity_frame_, merged_.front().container.Get());
        gpu::Failed(hr))
        return hr;
    // INT_MAX asks for every level, drawn in rising order: with subsets at levels 0 and 2 the loop
    // runs from 0 to 2 and finds nothing at 1. Another value draws that level alone.
    const std::int32_t first = level == INT_MAX ? 0 : level;
    const std::int32_t last = level == INT_MAX ? last_level : level;
    for (std::int32_t l = first; l <= last; ++l)
        for (Merged& g : merged_)
            for (SMeshMaterial& r : g.container->subset_materials)
                if (wanted(r, l)) r.draw(carrier, &identity_frame_, g.container.Get(), &r, user);
    return gpu::kOk;
}

// Holds only for the very call that Draw answered last; a different group, level, mask or pass
// gives false, and the member draws itself.
bool StageBatch::CoversCall(std::int32_t group, std::int32_t level, std::uint32_t mask) const {
    return call_.covered && call_.group == group && call_.level == level && call_.mask == mask &&
           call_.pass == field_render_state().pass_flags;
}

std::vector<gpu::Ref<CModel>> BuildStageBatches(std::span<CModel* const> pieces, float chunk_edge) {
    std::vector<gpu::Ref<CModel>> carriers;
    // Written as a negation so that a NaN edge is refused along with zero and negative ones.
    if (d3d_app == nullptr || d3d_app->device == nullptr || !(chunk_edge > 0)) return carriers;
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<CModel*>> chunks;
    for (CModel* piece : pieces) {
        if (piece == nullptr || piece->stage_batch() != nullptr || !CanJoinStageBatch(*piece))
            continue;
        const gpu::Vector3 centre = gpu::Vec3TransformCoord(
            piece->object->bounds->centre, gpu::MatrixMultiply(piece->offset, piece->world));
        // Cells lie in the ground plane, height being ignored. Rounding down keeps the cells
        // either side of zero apart: with an edge of 50, x = -10 falls in cell -1 and x = 10 in
        // cell 0, where cutting off the fraction would put both in 0.
        chunks[{static_cast<std::int64_t>(std::floor(centre.x / chunk_edge)),
                static_cast<std::int64_t>(std::floor(centre.z / chunk_edge))}]
            .push_back(piece);
    }
    // Each carrier comes before its members in the model list, so that it
    // answers a group call before they are asked.
    std::unordered_map<const CModel*, std::size_t> order;
    for (std::size_t i = 0; i < model_list().size(); ++i) order[model_list()[i]] = i;
    for (auto& [cell, members] : chunks) {
        // Looked up before the list is moved into the batch, which leaves nothing to search.
        const CModel* first = *std::min_element(
            members.begin(), members.end(),
            [&](const CModel* a, const CModel* b) { return order[a] < order[b]; });
        auto batch = std::make_unique<StageBatch>(std::move(members));
        // Every member was turned away or the merge failed, so there is nothing to carry and the
        // batch is dropped; its pieces go on drawing themselves.
        if (batch->member_count() == 0) continue;
        carriers.emplace_back(new CModel(std::move(batch), first));
    }
    return carriers;
}
