/*
 * Gives each field subset what its drawing needs: a settings record, flags cut down to what the
 * device supports, draw and update callbacks, textures, and the vertex elements its shading reads.
 * PrepareFieldSubset drives the rest, looking up the settings, choosing the callbacks, loading the
 * textures, and only then widening the vertex format and reading or filling the vertices. That
 * order matters, because widening replaces the container's meshes and creates the elements that
 * the later steps look for. Results that concern the whole field, such as the options in use and
 * the water's position and normal, gather in the caller's load record from subset to subset.
 */
#include "graphics/field/field_mesh_preparation.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/shell_queries.h"
#include "core/log.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/model_geometry.h"
#include "graphics/device/object_workers.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_material.h"
#include "graphics/field/field_model.h"
#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/d3dx_tangent.h"
#include "platform/gpu/device.h"
#include "platform/gpu/format.h"
#include "platform/gpu/vertex_declaration.h"

namespace {

// Without an application object the answer is no, so the flags that depend on it are cleared
// rather than kept.
bool DepthHasStencil() {
    return d3d_app != nullptr &&
           gpu::HasStencil(d3d_app->present_parameters.auto_depth_stencil_format);
}

// A failed load gives null, which the callers store as it is; preparation goes on without that
// texture.
D3DTexture* LoadTexture(const std::string& path) {
    D3DTexture* texture = nullptr;
    if (gpu::Failed(
            GetTextureByName(path.c_str(), &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged)))
        return nullptr;
    return texture;
}

// Looks for an already loaded texture before reading the file. The one found gets an extra
// reference, so the caller holds one of its own on either path.
D3DTexture* LoadCubeTexture(const std::string& path) {
    if (D3DTexture* found = FindTextureByName(path.c_str(), 1, gpu::kFmtUnknown)) {
        found->AddRef();
        return found;
    }
    auto* texture = new D3DTexture;
    if (gpu::Failed(texture->CreateCubeTexFromFile(path.c_str()))) {
        // The object is reference counted, so a failed load gives up its only reference here
        // instead of deleting it.
        texture->Release();
        return nullptr;
    }
    return texture;
}

// Sets the first colour of every vertex to opaque white. All four bytes are 0xFF, so the channel
// order makes no difference. A mesh without a colour element is left alone, and the offset is
// tested before locking so that no early return leaves the buffer locked.
void FillWhite(gpu::Mesh* mesh) {
    const std::int32_t offset = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0);
    void* data = nullptr;
    if (offset < 0 || gpu::Failed(mesh->LockVertexBuffer(0, &data))) return;
    auto* bytes = static_cast<std::uint8_t*>(data);
    const std::uint32_t white = 0xFFFFFFFFu;
    for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v)
        std::memcpy(bytes + std::size_t{v} * mesh->GetNumBytesPerVertex() +
                        static_cast<std::uint32_t>(offset),
                    &white, sizeof white);
    mesh->UnlockVertexBuffer();
}

// The normals a mesh lacked and the tangent frame of a normal-mapped one,
// in the widened clone.
void PrepareTangentFrame(const D3DMesh* c, gpu::Mesh* clone, bool had_normal) {
    // Cloning keeps the faces in their order, so the adjacency taken from the old mesh still fits
    // the clone. An empty copy is passed as null.
    const std::uint32_t* adjacency = c->adjacency_copy.empty() ? nullptr : c->adjacency_copy.data();
    // Normals come first because the tangent computation and FixTangentFrame both read them.
    // Normals the mesh brought with it are kept.
    if (!had_normal && gpu::Failed(gpu::ComputeNormals(clone, adjacency)))
        log_printf("D3DXComputeNormals: error.");
    if (gpu::Failed(gpu::ComputeTangent(clone, /*tex_stage=*/0, /*tangent_index=*/0,
                                        /*binormal_index=*/0, /*wrap=*/true, adjacency)))
        log_printf("D3DXComputeTangent: error.");
    else
        FixTangentFrame(clone);
}

// The colour, for "@multi" second texture coordinates, and for normal
// mapping the tangent frame every field subset is drawn with. A skinned
// container widens its skinning source, whose vertices the skinning copies
// into the drawn mesh every update: the skin information takes the new
// layout and the drawn mesh is made again from the widened source.
void WidenVertexFormat(D3DMesh* c, std::uint32_t flags) {
    const bool skinned = c->skin_info != nullptr;
    gpu::Mesh* drawn = c->mesh();
    gpu::Mesh* mesh = FieldVertexMesh(c);
    if (mesh == nullptr || drawn == nullptr) return;
    // Both are looked up before cloning, since the clone can have these elements whether or not
    // the source held any data for them.
    const bool had_colour = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0) >= 0;
    const bool had_normal = FindVertexElementOffset(mesh, gpu::kDeclUsageNormal, 0) >= 0;
    gpu::Ref<gpu::Mesh> clone;
    std::vector<gpu::VertexElement> declaration;
    std::uint32_t fvf = 0;
    // With pixel shader 2.0 the layout is a full declaration, which can hold tangents and
    // binormals. Otherwise it stays a fixed-function FVF code, extended only by colour and a
    // second texture set.
    if (app::CanUsePixelShader20()) {
        declaration = mesh->GetDeclaration();
        const std::size_t before = declaration.size();
        AppendVertexElement(declaration, {0, 0, gpu::kDeclD3dColor, 0, gpu::kDeclUsageColor, 0});
        if ((flags & kExtendMulti) != 0)
            AppendVertexElement(declaration,
                                {0, 0, gpu::kDeclFloat2, 0, gpu::kDeclUsageTexCoord, 1});
        const bool normal_mapped = (flags & kExtendNormalMap) != 0;
        if (normal_mapped) {
            for (const std::uint8_t usage :
                 {gpu::kDeclUsageNormal, gpu::kDeclUsageTangent, gpu::kDeclUsageBinormal})
                AppendVertexElement(declaration, {0, 0, gpu::kDeclFloat3, 0, usage, 0});
        }
        // No growth means the mesh already has every element, for example because another subset
        // of the same mesh asked for them earlier. Returning here also keeps a finished tangent
        // frame from being worked on again.
        if (declaration.size() == before) return;
        if (gpu::Failed(mesh->CloneMesh(mesh->GetOptions(), declaration.data(), mesh->GetDevice(),
                                        clone.Put())))
            return;
        if (normal_mapped) PrepareTangentFrame(c, clone.Get(), had_normal);
    } else {
        fvf = WidenedFvf(mesh->GetFVF(), (flags & kExtendMulti) != 0);
        if (fvf == mesh->GetFVF()) return;
        if (gpu::Failed(
                mesh->CloneMeshFVF(mesh->GetOptions(), fvf, mesh->GetDevice(), clone.Put())))
            return;
    }
    // Cloning has no colours to copy when the source had none, so the new element must be filled
    // before anything reads it.
    if (!had_colour) FillWhite(clone.Get());
    if (!skinned) {
        c->SetMesh(clone.Get());
        return;
    }
    gpu::Ref<gpu::Mesh> redrawn;
    // fvf is still 0 on the declaration path and never 0 on the other, where WidenedFvf has set
    // the diffuse bit, so it tells which layout was built. The copy keeps the drawn mesh's own
    // options and device.
    const gpu::Hresult hr =
        fvf != 0 ? clone->CloneMeshFVF(drawn->GetOptions(), fvf, drawn->GetDevice(), redrawn.Put())
                 : clone->CloneMesh(drawn->GetOptions(), declaration.data(), drawn->GetDevice(),
                                    redrawn.Put());
    // Everything that can fail and return comes before this point, so a failure leaves the skin
    // information, the source and the drawn mesh still agreeing on the old layout.
    if (gpu::Failed(hr)) return;
    // No skinning job may read the old layout while it changes.
    SkinningBarrier();
    if (fvf != 0)
        c->skin_info->SetFVF(fvf);
    else
        c->skin_info->SetDeclaration(declaration.data());
    // The source, the skin information and the drawn mesh must change together, as skinning copies
    // vertices from one mesh to the other in a single layout.
    c->skin_source = clone;
    c->SetMesh(redrawn.Get());
}

// Each listed vertex's second texture coordinates: its first ones scaled.
void ScaleSecondSet(D3DMesh* c, const SMeshMaterial* r, float su, float sv) {
    gpu::Mesh* mesh = FieldVertexMesh(c);
    if (mesh == nullptr) return;
    const std::int32_t first = FindVertexElementOffset(mesh, gpu::kDeclUsageTexCoord, 0);
    const std::int32_t second = FindVertexElementOffset(mesh, gpu::kDeclUsageTexCoord, 1);
    void* data = nullptr;
    if (first < 0 || second < 0 || gpu::Failed(mesh->LockVertexBuffer(0, &data))) return;
    auto* bytes = static_cast<std::uint8_t*>(data);
    // Reads the first set and writes only the second, so a vertex listed twice gets the same
    // result. With su = 4, a u of 0.5 becomes 2.0. Indices beyond the mesh are skipped.
    for (const std::uint16_t v : r->vertices) {
        if (v >= mesh->GetNumVertices()) continue;
        std::uint8_t* vertex = bytes + std::size_t{v} * mesh->GetNumBytesPerVertex();
        float uv[2];
        std::memcpy(uv, vertex + first, sizeof uv);
        uv[0] *= su;
        uv[1] *= sv;
        std::memcpy(vertex + second, uv, sizeof uv);
    }
    mesh->UnlockVertexBuffer();
}

// Copies the colours of the whole mesh, not just the subset's, so the array is indexed directly by
// vertex number. When the mesh has no colour element or cannot be locked, the array stays as it
// was.
void CopyVertexColours(D3DMesh* c, SFieldMaterialExtend& x) {
    gpu::Mesh* mesh = FieldVertexMesh(c);
    if (mesh == nullptr) return;
    const std::int32_t offset = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0);
    void* data = nullptr;
    if (offset < 0 || gpu::Failed(mesh->LockVertexBuffer(gpu::kLockReadOnly, &data))) return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    x.vertex_colours.resize(mesh->GetNumVertices());
    for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v)
        std::memcpy(&x.vertex_colours[v],
                    bytes + std::size_t{v} * mesh->GetNumBytesPerVertex() +
                        static_cast<std::uint32_t>(offset),
                    sizeof(std::uint32_t));
    mesh->UnlockVertexBuffer();
}

// The water subset's centre and height, and the most upward normal met.
void GatherWater(D3DMesh* c, const SMeshMaterial* r, FieldLoadRecord& load) {
    const auto subset = static_cast<std::uint32_t>(r->subset);
    // A subset missing from the attribute table adds nothing to the sum or the count, though its
    // normals are still looked at below.
    bool listed = false;
    for (const gpu::AttributeRange& range : c->attribute_table)
        listed = listed || range.attrib_id == subset;
    if (listed) {
        load.water_sum.x += r->centre.x;
        load.water_sum.y += r->centre.y;
        load.water_sum.z += r->centre.z;
        gpu::Vector3 low, high;
        if (gpu::Succeeded(VertexListBounds(c, r->vertices, &low, &high)))
            load.water_sum.y = std::min(low.y, load.water_sum.y);
        ++load.water_count;
    }
    gpu::Mesh* mesh = c->mesh();
    if (mesh == nullptr) return;
    const std::int32_t offset = FindVertexElementOffset(mesh, gpu::kDeclUsageNormal, 0);
    void* data = nullptr;
    if (offset < 0 || gpu::Failed(mesh->LockVertexBuffer(gpu::kLockReadOnly, &data))) return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (const std::uint16_t v : r->vertices) {
        if (v >= mesh->GetNumVertices()) continue;
        gpu::Vector3 n;
        std::memcpy(&n,
                    bytes + std::size_t{v} * mesh->GetNumBytesPerVertex() +
                        static_cast<std::uint32_t>(offset),
                    sizeof n);
        // The comparison runs against the record's current value, so the best normal carries over
        // from subset to subset. Of equally upward normals the first one met stays.
        if (n.y > load.water_normal.y) load.water_normal = n;
    }
    mesh->UnlockVertexBuffer();
}

}  // namespace

// Rewrites the frame in place: the tangent becomes t x n and the binormal takes the old tangent.
// For n = (0,1,0) and t = (1,0,0) the result is tangent (0,0,1) and binormal (1,0,0). Run it once
// per computed frame, since a second pass would turn that tangent into (-1,0,0). Fails without
// changes if the mesh is null or lacks any of the three elements.
gpu::Hresult FixTangentFrame(gpu::Mesh* mesh) {
    if (mesh == nullptr) return gpu::kErrFail;
    const std::int32_t normal = FindVertexElementOffset(mesh, gpu::kDeclUsageNormal, 0);
    const std::int32_t tangent = FindVertexElementOffset(mesh, gpu::kDeclUsageTangent, 0);
    const std::int32_t binormal = FindVertexElementOffset(mesh, gpu::kDeclUsageBinormal, 0);
    if (normal < 0 || tangent < 0 || binormal < 0) return gpu::kErrFail;
    void* data = nullptr;
    if (gpu::Hresult hr = mesh->LockVertexBuffer(0, &data); gpu::Failed(hr)) return hr;
    auto* bytes = static_cast<std::uint8_t*>(data);
    const auto at = [&](std::uint32_t v, std::int32_t offset) {
        return bytes + std::size_t{v} * mesh->GetNumBytesPerVertex() +
               static_cast<std::uint32_t>(offset);
    };
    for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        gpu::Vector3 n, t;
        // Both vectors are copied out before either is written back, because the tangent's place
        // is overwritten first.
        std::memcpy(&n, at(v, normal), sizeof n);
        std::memcpy(&t, at(v, tangent), sizeof t);
        // The effect's programs read the binormal as the picture's u
        // direction and the tangent as its upward one, t x n. The tangent is
        // not turned about the normal by the normal's heading first: that
        // turn is nothing for ground and walls facing +x, but it reverses u
        // on walls facing -x and lays u along the upward direction on walls
        // facing +-z, where the map's sideways bumps would then be lost.
        const gpu::Vector3 up = gpu::Vec3Cross(t, n);
        std::memcpy(at(v, tangent), &up, sizeof up);
        std::memcpy(at(v, binormal), &t, sizeof t);
    }
    return mesh->UnlockVertexBuffer();
}

// Adds the diffuse colour and, if asked, makes sure of two texture sets. A count of 0 or 1 becomes
// 2, while a count of 3 stays 3.
std::uint32_t WidenedFvf(std::uint32_t fvf, bool second_set) {
    fvf |= gpu::kFvfDiffuse;
    // Only a missing second set raises the count: adding to it would change
    // the layout of sets already there.
    if (second_set && ((fvf & gpu::kFvfTexCountMask) >> gpu::kFvfTexCountShift) < 2)
        fvf = (fvf & ~gpu::kFvfTexCountMask) | gpu::kFvfTex2;
    return fvf;
}

// Builds the path of frame k by counting on from the number that ends the file name. "fire08.png"
// with k = 3 gives "fire11.png"; "fire.png", having no number, gives "fire3.png". Folder and
// extension are kept.
std::string AnimationFrameName(const std::string& path, std::uint32_t k) {
    const std::string file = FileNamePart(path.c_str());
    const std::string folder = path.substr(0, path.size() - file.size());
    const std::size_t dot = file.rfind('.');
    const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    // At most nine trailing digits count as the number, which keeps the conversion in range;
    // earlier digits stay in the stem.
    std::size_t digits = 0;
    while (digits < name.size() && digits < 9 &&
           std::isdigit(static_cast<unsigned char>(name[name.size() - 1 - digits])))
        ++digits;
    const std::string stem = name.substr(0, name.size() - digits);
    char number[32];
    if (digits > 0) {
        const auto start = static_cast<std::uint64_t>(std::stoull(name.substr(stem.size())));
        // Pads with zeros to the original width, so 08 + 1 gives 09. The width is a minimum: 99 +
        // 1 gives 100.
        std::snprintf(number, sizeof number, "%0*llu", static_cast<int>(digits),
                      static_cast<unsigned long long>(start + k));
    } else {
        std::snprintf(number, sizeof number, "%u", k);
    }
    return folder + stem + number + extension;
}

gpu::Hresult PrepareFieldSubset(CModel*, ObjectFrame*, D3DMesh* c, SMeshMaterial* r, void* user) {
    // A subset that already has a draw callback or an extension is left alone, so a repeated call
    // does not prepare it twice.
    if (c == nullptr || r == nullptr || r->draw != nullptr || r->extension != nullptr ||
        c->num_materials == 0)
        return gpu::kOk;
    // Without a load record the gathered options and water data go into this local one and are
    // dropped on return.
    FieldLoadRecord scratch;
    FieldLoadRecord& load = user != nullptr ? *static_cast<FieldLoadRecord*>(user) : scratch;
    const auto subset = static_cast<std::size_t>(r->subset);
    D3DTexture* texture = subset < c->textures.size() ? c->textures[subset] : nullptr;

    static const SMaterialExtendEntry kDefaultEntry;
    const SMaterialExtendEntry* entry = nullptr;
    if (load.extend != nullptr) {
        // An entry found by material name wins; the texture's file name is tried only when that
        // gives nothing.
        if (subset < c->material_names.size())
            entry = load.extend->FindEntry(2, c->material_names[subset].c_str());
        if (entry == nullptr && texture != nullptr)
            entry = load.extend->FindEntry(1, FileNamePart(texture->name.c_str()).c_str());
    }
    if (entry == nullptr) entry = &kDefaultEntry;

    auto owned = std::make_unique<SFieldMaterialExtend>();
    // The reference stays valid after the pointer moves into the record, because the object itself
    // does not move.
    SFieldMaterialExtend& x = *owned;
    x.common = *entry;
    r->extension = std::move(owned);
    r->render_group = entry->blend;
    r->level = entry->layer;
    r->flags = entry->flags;

    // Unsupported flags are cleared before any callback is chosen, so everything below sees only
    // what the device can do. The vertex shader mask is contained in the pixel shader mask, so
    // without pixel shader support the second line has nothing left to clear.
    if (!app::CanUsePixelShader20()) r->flags &= ~0x34000920u;
    if (!app::CanUseVertexShader20()) r->flags &= ~0x04000920u;
    if (!DepthHasStencil()) r->flags &= ~0x6u;

    // The first match decides the callback, so a subset with both the Trans and Clip flags fades
    // and does not use the stencil callback. Poket and Clip also force render group 1, while the
    // other branches keep the group from the entry.
    if ((r->flags & kExtendTrans) != 0) {
        load.options |= kExtendTrans;
        r->update = UpdateSubsetFade;
        r->draw = DrawFadingSubset;
        if (subset < c->material_copies.size())
            x.fade_alpha_scale = c->material_copies[subset].material.diffuse.a;
    } else if ((r->flags & kExtendPoket) != 0) {
        load.options |= kExtendPoket;
        r->render_group = 1;
        r->draw = DrawFieldSubset;
    } else if ((r->flags & kExtendClip) != 0) {
        load.options |= kExtendClip;
        r->render_group = 1;
        r->draw = DrawStencilSubset;
    } else if ((r->flags & kExtendWater) != 0) {
        load.options |= kExtendWater;
        r->draw = DrawFieldSubset;
        // The moving water option is reported only when the normal map flag has survived too.
        if ((r->flags & kExtendMovingWater) != 0 && (r->flags & kExtendNormalMap) != 0)
            load.options |= kExtendMovingWater;
    } else {
        r->draw = DrawFieldSubset;
    }
    // These options do not depend on the callback chosen above, so they are passed on for every
    // branch.
    load.options |= r->flags & (kExtendReflect | kExtendBump | kExtendNormalMap | kExtendCubeMap);

    const std::string texture_path = texture != nullptr ? texture->name : std::string();
    if ((r->flags & kExtendMulti) != 0) {
        load.options |= kExtendMulti;
        // The slot belongs to the container, so a texture already there is kept. The file name is
        // resolved beside the subset's main texture.
        if (subset < c->second_textures.size() && c->second_textures[subset] == nullptr)
            c->second_textures[subset] =
                LoadTexture(ReplaceFileName(texture_path.c_str(), x.common.second_texture.c_str()));
    }
    if ((r->flags & kExtendCubeMap) != 0 && x.common.cube_map_texture == nullptr)
        x.common.cube_map_texture =
            LoadCubeTexture(ReplaceFileName(texture_path.c_str(), x.common.cube_map.c_str()));
    // The list arrives already sized, and its length sets how many frames are loaded. Frame names
    // derive from the main texture's path, so without that texture there is nothing to load.
    if (!x.common.animation_frames.empty() && !texture_path.empty()) {
        for (std::uint32_t k = 0; k < x.common.animation_frames.size(); ++k)
            x.common.animation_frames[k] = LoadTexture(AnimationFrameName(texture_path, k));
    }
    // Taken after the branches above, as two of them change the group.
    x.home_group = r->render_group;

    // Must come before the colour copy and the second set's scaling, which find their elements by
    // offset and do nothing when these are absent. A mesh that had no colours is therefore copied
    // as white.
    WidenVertexFormat(c, r->flags);
    if ((r->flags & kExtendBump) != 0 && x.vertex_colours.empty()) CopyVertexColours(c, x);
    if ((r->flags & kExtendMulti) != 0)
        ScaleSecondSet(c, r, x.common.second_u_scale, x.common.second_v_scale);
    if ((r->flags & (kExtendMovingWater | kExtendReflect)) != 0) GatherWater(c, r, load);
    x.box_known = gpu::Succeeded(VertexListBounds(c, r->vertices, &x.box_minimum, &x.box_maximum));
    // Without a known box the subset falls back to plain drawing. The update callback goes
    // together with the flag, so no fade runs for it.
    if ((r->flags & kExtendTrans) != 0 && !x.box_known) {
        r->flags &= ~kExtendTrans;
        r->update = nullptr;
        r->draw = DrawFieldSubset;
    }
    return gpu::kOk;
}
