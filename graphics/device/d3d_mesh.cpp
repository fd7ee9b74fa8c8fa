// Mesh containers: building them while an X file loads, materials and their
// textures, drawing, alpha, cloning and the container utilities.
#include "graphics/device/d3d_mesh.h"

#include <algorithm>
#include <cstring>

#include "app/shell_queries.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/model_resources.h"
#include "graphics/device/object_workers.h"
#include "platform/gpu/x_file.h"
#include "platform/win/code_page.h"

namespace {

// The material names of the "MeshMaterialName" block.
constexpr gpu::Guid kMeshMaterialNameGuid{
    0xDC475F64, 0xB932, 0x4f21, {0x95, 0xD2, 0x92, 0x54, 0xB8, 0xD0, 0x15, 0x7D}};

bool EqualNoCase(std::string_view a, std::string_view b) {
    return win::UpperCaseAscii932(a) == win::UpperCaseAscii932(b);
}

// Each slot is nulled before its texture is released; the vector keeps its length, so indices by
// material stay valid.
void ReleaseTextures(std::vector<D3DTexture*>& textures) {
    for (D3DTexture*& t : textures)
        if (t) std::exchange(t, nullptr)->Release();
}

}  // namespace

D3DMesh::D3DMesh() {
    RegisterMesh(this);
}

D3DMesh::~D3DMesh() {
    SetMesh(nullptr);
    SetSkinInfo(nullptr);
    ReleaseTextures(textures);
    ReleaseTextures(second_textures);
    UnregisterMesh(this);
}

void D3DMesh::Release() {
    // Release may come from several threads. The one that takes the count from 1 to 0 deletes, and
    // acquire-release ordering lets it see the other threads' earlier writes.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void D3DMesh::SetMesh(gpu::Mesh* mesh) {
    // The new mesh gains its reference before the old one loses its own, so setting the mesh
    // already held cannot free it. Null just drops the old one.
    if (mesh) mesh->AddRef();
    if (mesh_data.mesh) mesh_data.mesh->Release();
    mesh_data.mesh = mesh;
}

void D3DMesh::SetSkinInfo(gpu::SkinInfo* skin) {
    if (skin) skin->AddRef();
    if (skin_info) skin_info->Release();
    skin_info = skin;
}

// Sizes every per-material array to `count` and fills them from the file's materials. A texture
// that cannot be loaded leaves a null slot and the rest go on, so the result is kOk regardless.
gpu::Hresult D3DMesh::LoadTextures(const char* folder, const gpu::XMaterial* materials,
                                   std::uint32_t count) {
    material_copies.assign(materials, materials + count);
    material_names.assign(count, {});
    textures.assign(count, nullptr);
    second_textures.assign(count, nullptr);
    special_flags.assign(count, 0);
    // The base container's pointer refers to this object's own copy, so material_copies must not
    // be resized without setting it again.
    this->materials = material_copies.data();
    num_materials = count;
    const std::string base = folder ? folder : texture_folder;
    // Keeps the folder with its separator: "data/model.x" gives "data/". `texture_folder` is used
    // only when `folder` is null, not when it is empty.
    const std::string base_folder = base.substr(0, base.size() - FileNamePart(base.c_str()).size());
    for (std::uint32_t i = 0; i < count; ++i) {
        gpu::XMaterial& m = material_copies[i];
        const char* file = m.texture_filename;
        // The name belongs to the loader's data, so the stored copy must not keep a pointer to it.
        m.texture_filename = nullptr;
        // X file materials carry no ambient colour, so the diffuse one stands in and ambient light
        // shows the same tint.
        m.material.ambient = m.material.diffuse;
        if (!file) continue;
        std::string texture_name = FileNamePart(file);
        // A '#' in the file name splits off a material name. "body#skin.bmp" loads "body.bmp" and
        // names the material "skin"; "#skin.bmp" names it "skin" and loads no texture.
        if (const std::size_t hash = texture_name.find('#'); hash != std::string::npos) {
            std::string candidate = texture_name.substr(hash + 1);
            const std::size_t dot = candidate.rfind('.');
            const std::string extension = dot == std::string::npos ? "" : candidate.substr(dot);
            texture_name = hash == 0 ? "" : texture_name.substr(0, hash) + extension;
            if (dot != std::string::npos) candidate.resize(dot);
            if (!candidate.empty()) material_names[i] = candidate;
        }
        if (texture_name.empty()) continue;
        const std::string path = base_folder + texture_name;
        D3DTexture* texture = nullptr;
        if (gpu::Failed(GetTextureByName(path.c_str(), &texture, 0, 0, gpu::kFmtUnknown,
                                         gpu::Pool::kManaged)))
            continue;
        textures[i] = texture;
        // Tested on the name the texture object holds, not on the one in the X file. The flag
        // stays 0 for materials without a texture.
        if (FileNamePart(texture->name.c_str()).starts_with("@")) special_flags[i] = 1;
    }
    return gpu::kOk;
}

gpu::Hresult D3DMesh::SetMaterialNames(const std::vector<std::string>& names) {
    // A list of another length cannot be matched to the materials, so it is ignored without an
    // error and the names from LoadTextures stay.
    if (names.size() != num_materials) return gpu::kOk;
    material_names = names;
    return gpu::kOk;
}

// ---- the allocator

gpu::Hresult AllocateHierarchy::CreateFrame(const char* name, gpu::Frame** frame) {
    if (!frame) return gpu::kErrInvalidCall;
    // Frames belong to the hierarchy, which DestroyFrame frees one by one.
    auto* made = new ObjectFrame;
    made->name = name ? name : "";
    made->transformation = gpu::MatrixIdentity();
    *frame = made;
    return gpu::kOk;
}

gpu::Hresult AllocateHierarchy::DestroyFrame(gpu::Frame* frame) {
    // The cast is needed for the right destructor and holds because CreateFrame makes every frame
    // as an ObjectFrame.
    delete static_cast<ObjectFrame*>(frame);
    return gpu::kOk;
}

// Builds a D3DMesh in this order: textures and names, adjacency, then the mesh itself. Without
// skin info the loader's mesh is drawn directly; with it the loader's mesh is kept as the source
// and a clone is drawn. `out` stays null unless everything succeeds.
gpu::Hresult AllocateHierarchy::CreateMeshContainer(
    const char* name, const gpu::MeshData* mesh_data, const gpu::XMaterial* materials, const void*,
    std::uint32_t num_materials, const std::uint32_t* adjacency, gpu::SkinInfo* skin_info,
    gpu::MeshContainer** out) {
    *out = nullptr;
    gpu::Hresult hr = gpu::kOk;
    if (!mesh_data || mesh_data->type != gpu::kMeshDataMesh || !mesh_data->mesh) {
        hr = gpu::kErrFail;
        LogDeviceResult("AllocateHierarchy::CreateMeshContainer", hr);
        return hr;
    }
    D3DMesh* container = new D3DMesh;
    container->name = name ? name : "";
    const std::string folder = owner_ ? owner_->source_path : std::string();
    container->LoadTextures(folder.c_str(), materials, num_materials);
    // The names the scan found for this mesh, else those outside any mesh.
    const Entry* entry = entries_.empty() ? nullptr : &entries_.front();
    // The first entry with the mesh's name wins. An unnamed mesh stops at the front entry, whose
    // name is empty as well.
    for (const Entry& e : entries_)
        if (EqualNoCase(e.name, container->name)) {
            entry = &e;
            break;
        }
    if (entry) container->SetMaterialNames(entry->materials);
    gpu::Mesh* mesh = mesh_data->mesh;
    // Adjacency holds three neighbours per face, so a mesh of 12 faces copies 36 values.
    container->adjacency_copy.assign(adjacency, adjacency + std::size_t(mesh->GetNumFaces()) * 3);
    container->adjacency = container->adjacency_copy.data();
    if (!skin_info) {
        container->SetMesh(mesh);
        *out = container;
        return gpu::kOk;
    }
    container->SetSkinInfo(skin_info);
    // The source keeps the vertices as loaded, so that each skinning starts from them and not from
    // an earlier pose.
    container->skin_source = gpu::Ref<gpu::Mesh>::Share(mesh);
    // A mesh with vertex data no format code names (tangents, binormals) is
    // copied by its declaration.
    gpu::Ref<gpu::Mesh> drawn;
    const std::vector<gpu::VertexElement> declaration = mesh->GetDeclaration();
    hr = mesh->GetFVF() != 0 ? mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF(),
                                                  mesh->GetDevice(), drawn.Put())
                             : mesh->CloneMesh(mesh->GetOptions(), declaration.data(),
                                               mesh->GetDevice(), drawn.Put());
    if (gpu::Succeeded(hr)) {
        container->SetMesh(drawn.Get());
        std::uint32_t count = 0;
        // The first call, with a null table, only gives the number of ranges; the second fills the
        // resized table, which Draw later walks for skinned meshes.
        drawn->GetAttributeTable(nullptr, &count);
        container->attribute_table.resize(count);
        drawn->GetAttributeTable(container->attribute_table.data(), &count);
        *out = container;
        return gpu::kOk;
    }
    LogDeviceResult("AllocateHierarchy::CreateMeshContainer", hr);
    // Nobody else holds the container yet, so this drops its only reference and frees what was
    // gathered so far.
    DestroyMeshContainer(container);
    return hr;
}

gpu::Hresult AllocateHierarchy::DestroyMeshContainer(gpu::MeshContainer* container) {
    // Released and not deleted, since other holders may have added references to the container.
    static_cast<D3DMesh*>(container)->Release();
    return gpu::kOk;
}

namespace {

// Walks the file depth first and adds each material name to the newest entry, so `entries` must
// already hold one. Each mesh opens its own entry.
void CollectMaterialNames(const gpu::XFileData& data,
                          std::vector<AllocateHierarchy::Entry>& entries) {
    const std::string& type = data.type_name();
    if (type == "Material") {
        std::vector<std::string>& list = entries.back().materials;
        list.push_back(data.name());
        // An unnamed material takes the name at the same position in the front entry. The second
        // material of a mesh, for example, takes the front entry's second name if there is one.
        if (data.name().empty() && entries.front().materials.size() >= list.size())
            list.back() = entries.front().materials[list.size() - 1];
    } else if (type == "Mesh") {
        entries.push_back({data.name(), {}});
    }
    if (type == "Mesh" || type == "Frame" || type == "MeshMaterialList")
        for (std::size_t i = 0; i < data.child_count(); ++i)
            CollectMaterialNames(*data.child(i), entries);
}

}  // namespace

gpu::Hresult AllocateHierarchy::LoadMaterialNames(const void* data, std::size_t size) {
    gpu::XFile file;
    gpu::XFileEnum objects;
    const gpu::Hresult hr = file.CreateEnumObject(data, size, &objects);
    // Set before the failure test, so that even an unreadable file drops the names of an earlier
    // one and leaves the single front entry that CollectMaterialNames relies on.
    entries_.assign(1, Entry{});
    if (gpu::Failed(hr)) {
        LogDeviceResult("AllocateHierarchy::LoadMaterialNames", hr);
        return hr;
    }
    for (const auto& object : objects.objects) CollectMaterialNames(*object, entries_);
    return gpu::kOk;
}

// ---- user data

gpu::Hresult D3DObjLoadUserData::LoadMeshChildData(gpu::MeshContainer* container,
                                                   const gpu::XFileData* data) {
    // Other child blocks are passed over as a success, so that they do not stop the load.
    if (data->type() != kMeshMaterialNameGuid) return gpu::kOk;
    const std::vector<std::uint8_t>& bytes = data->data();
    if (bytes.size() < 4) {
        LogDeviceResult("D3DObjLoadUserData::LoadMeshChildData", gpu::kErrFail);
        return gpu::kErrFail;
    }
    auto* mesh = static_cast<D3DMesh*>(container);
    std::uint32_t count;
    std::memcpy(&count, bytes.data(), 4);
    // The block is a 32-bit count followed by zero-terminated names. The count is limited to the
    // materials the mesh has, because material_names holds just that many slots.
    count = std::min<std::uint32_t>(count, mesh->num_materials);
    std::size_t at = 4;
    for (std::uint32_t i = 0; i < count && at < bytes.size(); ++i) {
        const auto* start = bytes.data() + at;
        const void* end = std::memchr(start, 0, bytes.size() - at);
        // A name without its terminator ends the reading; the names already stored are kept.
        if (!end) break;
        mesh->material_names[i].assign(reinterpret_cast<const char*>(start),
                                       static_cast<const std::uint8_t*>(end) - start);
        // Steps over the name and its zero byte: with "a" and "bc" after the count, `at` goes from
        // 4 to 6 and then to 9.
        at += mesh->material_names[i].size() + 1;
    }
    return gpu::kOk;
}

// ---- drawing

gpu::Hresult SetMeshWorldTransform(ObjectFrame* frame, D3DMesh* container) {
    // A skinned mesh gets the identity, because its vertices are already placed by the bones;
    // applying the frame's matrix as well would move them twice.
    const gpu::Matrix world = container->skin_info ? gpu::MatrixIdentity() : frame->combined;
    D3D_SetTransform(gpu::kTsWorld, &world);
    if (d3d_app) d3d_app->world = world;
    return gpu::kOk;
}

namespace {

// Sets the material and its texture on stage 0, then draws the subset. A material number beyond
// the list leaves the device's present material and texture in use.
gpu::Hresult DrawSubsetOf(D3DMesh* container, std::uint32_t material, std::uint32_t subset) {
    gpu::Device* device = d3d_app ? d3d_app->device : nullptr;
    if (!device) return gpu::kErrFail;
    if (material < container->material_copies.size()) {
        gpu::Hresult hr = device->SetMaterial(&container->material_copies[material].material);
        if (gpu::Failed(hr)) return hr;
        D3DTexture* texture = container->textures[material];
        // A material without a texture sets null, so that the texture of the subset drawn before
        // does not carry over.
        hr = device->SetTexture(0, texture ? texture->texture.Get() : nullptr);
        if (gpu::Failed(hr)) {
            LogDeviceResult("D3D_SetTexture", hr);
            return hr;
        }
    }
    return container->mesh()->DrawSubset(subset);
}

}  // namespace

// Draws the frame's chain of containers, then its siblings, then its children. The first failure
// ends the whole walk.
gpu::Hresult D3DMesh::Draw(ObjectFrame* frame) {
    if (!frame) return gpu::kOk;
    for (auto* c = static_cast<D3DMesh*>(frame->mesh_container); c;
         c = static_cast<D3DMesh*>(c->next)) {
        if (!c->mesh()) continue;
        SetMeshWorldTransform(frame, c);
        // Comes before the subsets are drawn, so that they use this frame's pose.
        SkinMeshContainerNow(c);
        gpu::Hresult hr = gpu::kOk;
        // A skinned mesh draws the ranges of its attribute table, whose ids double as material
        // numbers; a plain one draws one subset per material.
        if (c->skin_info) {
            for (const gpu::AttributeRange& range : c->attribute_table)
                if (gpu::Failed(hr = DrawSubsetOf(c, range.attrib_id, range.attrib_id))) break;
        } else {
            for (std::uint32_t i = 0; i < c->num_materials; ++i)
                if (gpu::Failed(hr = DrawSubsetOf(c, i, i))) break;
        }
        if (gpu::Failed(hr)) {
            LogDeviceResult("D3DMesh::Draw", hr);
            return hr;
        }
    }
    if (gpu::Hresult hr = Draw(static_cast<ObjectFrame*>(frame->sibling)); gpu::Failed(hr))
        return hr;
    return Draw(static_cast<ObjectFrame*>(frame->first_child));
}

// ---- alpha

namespace {

// A copy of `mesh` with a D3DCOLOR colour element added: by declaration when
// vertex shaders 2.0 are usable, else by vertex format.
gpu::Hresult CloneWithColour(gpu::Mesh* mesh, gpu::Mesh** out,
                             std::vector<gpu::VertexElement>* declaration, std::uint32_t* fvf) {
    if (app::CanUseVertexShader20()) {
        *declaration = mesh->GetDeclaration();
        // The stream and offset given here are placeholders: AppendVertexElement sets both. A zero
        // `fvf` tells the caller to go by the declaration instead.
        AppendVertexElement(*declaration, {0, 0, gpu::kDeclD3dColor, 0, gpu::kDeclUsageColor, 0});
        *fvf = 0;
        return mesh->CloneMesh(mesh->GetOptions(), declaration->data(), mesh->GetDevice(), out);
    }
    *fvf = mesh->GetFVF() | gpu::kFvfDiffuse;
    declaration->clear();
    return mesh->CloneMeshFVF(mesh->GetOptions(), *fvf, mesh->GetDevice(), out);
}

// Sets the colour of every vertex to opaque white, which leaves the texture and lighting unchanged
// when multiplied in. With a stride of 36 and an offset of 32, vertex 2 is written at byte 104.
void FillColour(gpu::Mesh* mesh, std::int32_t offset) {
    std::uint8_t* vertices = nullptr;
    if (gpu::Failed(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices)))) return;
    const std::uint32_t white = 0xFFFFFFFFu;
    for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v)
        std::memcpy(vertices + std::size_t(v) * mesh->GetNumBytesPerVertex() + offset, &white, 4);
    mesh->UnlockVertexBuffer();
}

}  // namespace

// Makes sure the mesh has a vertex colour. One that has it already is left alone, so calling this
// before every colour change is cheap. A skinned mesh needs the element in both its source and its
// drawn mesh.
gpu::Hresult CloneMeshWithColour(D3DMesh* container) {
    if (!container || !container->mesh()) return gpu::kErrInvalidCall;
    const bool skinned = container->skin_info != nullptr;
    gpu::Mesh* mesh = skinned ? container->skin_source.Get() : container->mesh();
    if (FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0) >= 0) return gpu::kOk;
    // Skinning work uses the source and drawn meshes, so it has to finish before they are cloned
    // and replaced.
    if (skinned) SkinningBarrier();
    std::vector<gpu::VertexElement> declaration;
    std::uint32_t fvf = 0;
    gpu::Ref<gpu::Mesh> coloured;
    gpu::Hresult hr = CloneWithColour(mesh, coloured.Put(), &declaration, &fvf);
    if (gpu::Failed(hr)) return hr;
    if (skinned) {
        gpu::Ref<gpu::Mesh> drawn;
        std::vector<gpu::VertexElement> drawn_declaration;
        std::uint32_t drawn_fvf = 0;
        hr = CloneWithColour(container->mesh(), drawn.Put(), &drawn_declaration, &drawn_fvf);
        if (gpu::Failed(hr)) return hr;
        // The skin info must describe the source's new vertex layout, or later skinning would read
        // and write with the old one.
        if (fvf) {
            container->skin_info->SetFVF(fvf);
        } else {
            container->skin_info->SetDeclaration(declaration.data());
        }
        container->skin_source = coloured;
        FillColour(drawn.Get(), FindVertexElementOffset(drawn.Get(), gpu::kDeclUsageColor, 0));
        container->SetMesh(drawn.Get());
    } else {
        container->SetMesh(coloured.Get());
    }
    // SetMesh or the assignment to skin_source may have freed the old mesh, so the pointer moves
    // to the new one before it is used again.
    mesh = coloured.Get();
    FillColour(mesh, FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0));
    // Records the white just written as the base that SetAlpha scales.
    container->saved_colours.assign(mesh->GetNumVertices(), 0xFFFFFFFFu);
    return gpu::kOk;
}

// Scales the alpha of the saved colours and not of those now in the buffer, so repeated fades do
// not add up and 255 brings the first values back. For a skinned mesh the source is changed, and
// the drawn mesh follows when it is next skinned.
gpu::Hresult D3DMesh::SetAlpha(D3DMesh* container, std::int32_t alpha) {
    // Also turns away a null container or one without a mesh, so the code below can use both
    // freely.
    if (gpu::Hresult hr = CloneMeshWithColour(container); gpu::Failed(hr)) return hr;
    alpha = std::clamp(alpha, 0, 255);
    const bool skinned = container->skin_info != nullptr;
    gpu::Mesh* mesh = skinned ? container->skin_source.Get() : container->mesh();
    const std::int32_t offset = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0);
    // With the same alpha, or no colour to change, only the state is updated and the vertex buffer
    // is not locked.
    if (alpha == container->alpha || offset < 0) {
        container->alpha = alpha;
        container->faded = offset >= 0 && alpha < 255;
        return gpu::kOk;
    }
    if (skinned) SkinningBarrier();
    std::uint8_t* vertices = nullptr;
    if (gpu::Hresult hr = mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices));
        gpu::Failed(hr))
        return hr;
    const std::uint32_t count = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    // A mesh whose file already had vertex colours was not cloned, so nothing is saved yet. Its
    // own colours are taken as the base before they are first overwritten.
    if (container->saved_colours.size() != count) {
        container->saved_colours.resize(count);
        for (std::uint32_t v = 0; v < count; ++v)
            std::memcpy(&container->saved_colours[v], vertices + std::size_t(v) * stride + offset,
                        4);
    }
    for (std::uint32_t v = 0; v < count; ++v) {
        const std::uint32_t saved = container->saved_colours[v];
        // Only the top byte changes. A saved alpha of 128 with `alpha` 128 gives 128 * 128 / 255 =
        // 64; multiplying before dividing keeps the precision.
        const std::uint32_t colour =
            ((saved >> 24) * std::uint32_t(alpha) / 255) << 24 | (saved & 0xFFFFFF);
        std::memcpy(vertices + std::size_t(v) * stride + offset, &colour, 4);
    }
    mesh->UnlockVertexBuffer();
    container->alpha = alpha;
    container->faded = alpha < 255;
    return gpu::kOk;
}

gpu::Hresult SetMeshColour(D3DMesh* container, std::uint32_t argb) {
    if (gpu::Hresult hr = CloneMeshWithColour(container); gpu::Failed(hr)) return hr;
    const bool skinned = container->skin_info != nullptr;
    gpu::Mesh* mesh = skinned ? container->skin_source.Get() : container->mesh();
    const std::int32_t offset = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0);
    if (offset < 0) return gpu::kOk;
    if (skinned) SkinningBarrier();
    std::uint8_t* vertices = nullptr;
    if (gpu::Hresult hr = mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices));
        gpu::Failed(hr))
        return hr;
    const std::uint32_t count = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    // The colour becomes the new base too, so a later change of alpha scales the alpha of `argb`.
    container->saved_colours.assign(count, argb);
    for (std::uint32_t v = 0; v < count; ++v)
        std::memcpy(vertices + std::size_t(v) * stride + offset, &argb, 4);
    mesh->UnlockVertexBuffer();
    return gpu::kOk;
}

// ---- cloning

D3DMesh* D3DMesh::Clone(const D3DMesh* source) {
    // Meshes and skin info are duplicated, so the copy can be posed and faded alone; textures are
    // shared by reference. The chain behind `next` is cloned as well.
    if (!source) return nullptr;
    D3DMesh* copy = new D3DMesh;
    // The half-built copy is simply released, since its destructor copes with members still null
    // or empty.
    const auto fail = [&] {
        copy->Release();
        return nullptr;
    };
    copy->name = source->name;
    copy->texture_folder = source->texture_folder;
    copy->mesh_data.type = source->mesh_data.type;
    // By declaration also where no format code names the vertex data.
    const auto clone_mesh = [&](gpu::Mesh* mesh, gpu::Mesh** out) {
        if (app::CanUseVertexShader20() || mesh->GetFVF() == 0) {
            const std::vector<gpu::VertexElement> declaration = mesh->GetDeclaration();
            return mesh->CloneMesh(mesh->GetOptions(), declaration.data(), mesh->GetDevice(), out);
        }
        return mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF(), mesh->GetDevice(), out);
    };
    if (source->mesh()) {
        gpu::Ref<gpu::Mesh> mesh;
        if (gpu::Failed(clone_mesh(source->mesh(), mesh.Put()))) return fail();
        copy->SetMesh(mesh.Get());
    }
    if (source->skin_source &&
        gpu::Failed(clone_mesh(source->skin_source.Get(), copy->skin_source.Put())))
        return fail();
    if (source->skin_info) {
        gpu::Ref<gpu::SkinInfo> skin;
        if (gpu::Failed(source->skin_info->Clone(skin.Put()))) return fail();
        copy->SetSkinInfo(skin.Get());
    }
    copy->material_names = source->material_names;
    copy->material_copies = source->material_copies;
    // This and the adjacency pointer must refer to the copy's own vectors; the source's would
    // dangle once it is freed.
    copy->materials = copy->material_copies.data();
    copy->num_materials = source->num_materials;
    copy->adjacency_copy = source->adjacency_copy;
    copy->adjacency = copy->adjacency_copy.data();
    copy->special_flags = source->special_flags;
    copy->textures = source->textures;
    copy->second_textures = source->second_textures;
    // The copied pointers need their own references, with no return in between, because the
    // destructor releases every texture in both lists.
    for (D3DTexture* t : copy->textures)
        if (t) t->AddRef();
    for (D3DTexture* t : copy->second_textures)
        if (t) t->AddRef();
    if (copy->mesh()) {
        std::uint32_t count = 0;
        copy->mesh()->GetAttributeTable(nullptr, &count);
        copy->attribute_table.resize(count);
        copy->mesh()->GetAttributeTable(copy->attribute_table.data(), &count);
    }
    copy->alpha = source->alpha;
    copy->saved_colours = source->saved_colours;
    // Done last: if a later container fails, it releases itself and each level above does the
    // same, so no part of the chain is left over.
    if (source->next) {
        copy->next = Clone(static_cast<const D3DMesh*>(source->next));
        if (!copy->next) return fail();
    }
    return copy;
}

// ---- utilities

int EnumMeshContainers(void* context, ObjectFrame* frame, MeshContainerCallback callback,
                       void* data) {
    // A null frame counts as "go on", which ends the recursion. A callback returning 0 stops the
    // whole walk, and that 0 comes back to the caller; 1 means every container was visited.
    if (!frame) return 1;
    for (auto* c = static_cast<D3DMesh*>(frame->mesh_container); c;
         c = static_cast<D3DMesh*>(c->next))
        if (!callback(context, frame, c, data)) return 0;
    if (!EnumMeshContainers(context, static_cast<ObjectFrame*>(frame->sibling), callback, data))
        return 0;
    return EnumMeshContainers(context, static_cast<ObjectFrame*>(frame->first_child), callback,
                              data);
}

int MatchMaterialName(void*, ObjectFrame*, D3DMesh* container, void* data) {
    auto* d = static_cast<MatchMaterialData*>(data);
    d->material = -1;
    for (std::size_t i = 0; i < container->material_names.size(); ++i) {
        if (!d->name || !EqualNoCase(container->material_names[i], d->name)) continue;
        d->material = std::int32_t(i);
        // Without a list the walk stops at the first match and `material` holds its index. With
        // one, the container is noted and the walk goes on, adding each container at most once.
        if (!d->containers) return 0;
        d->containers->push_back(container);
        return 1;
    }
    return 1;
}

int ReplaceMaterialTexture(void*, ObjectFrame*, D3DMesh* container, void* data) {
    auto* d = static_cast<ReplaceMaterialData*>(data);
    if (d->material >= container->num_materials) return 0;
    // The new texture gains its reference before the old one is released, so putting the same
    // texture back is harmless. A null texture empties the slot.
    if (d->texture) d->texture->AddRef();
    if (D3DTexture* old = std::exchange(container->textures[d->material], d->texture))
        old->Release();
    return 1;
}

int GetMaterialTexture(void*, ObjectFrame*, D3DMesh* container, void* data) {
    auto* d = static_cast<GetMaterialTextureData*>(data);
    if (d->material >= container->num_materials) return 0;
    // Containers whose slot is empty are passed over; the first texture found gets a reference,
    // which the caller must release, and ends the walk. The caller has to start with a null
    // `texture`.
    if (d->texture) return 1;
    d->texture = container->textures[d->material];
    if (!d->texture) return 1;
    d->texture->AddRef();
    return 0;
}

// Turns the result into the walk's 1 or 0, so a container that cannot be faded stops it; those
// before it keep the new alpha.
int ApplyMeshAlpha(void*, ObjectFrame*, D3DMesh* container, void* data) {
    return gpu::Succeeded(D3DMesh::SetAlpha(container, static_cast<ApplyAlphaData*>(data)->alpha))
               ? 1
               : 0;
}

// Ignores case and tests the frame, then its siblings, then its children: "head" finds
// "Model_Head". An empty suffix matches the first frame.
ObjectFrame* FindFrameBySuffix(ObjectFrame* frame, const char* suffix) {
    if (!frame || !suffix) return nullptr;
    const std::string wanted = win::UpperCaseAscii932(suffix);
    const std::string name = win::UpperCaseAscii932(frame->name);
    if (name.ends_with(wanted)) return frame;
    if (ObjectFrame* found = FindFrameBySuffix(static_cast<ObjectFrame*>(frame->sibling), suffix))
        return found;
    return FindFrameBySuffix(static_cast<ObjectFrame*>(frame->first_child), suffix);
}

// Gives the byte offset within a vertex of stream 0. The result is signed because 0 is a valid
// offset, so -1 marks an element that is absent.
std::int32_t FindVertexElementOffset(const gpu::Mesh* mesh, std::uint8_t usage,
                                     std::uint8_t usage_index) {
    if (!mesh) return -1;
    for (const gpu::VertexElement& e : mesh->GetDeclaration())
        if (e.stream == 0 && e.usage == usage && e.usage_index == usage_index &&
            e.type != gpu::kDeclUnused)
            return e.offset;
    return -1;
}

// Adds the element at the end of the vertex. One with the same usage and index leaves the
// declaration as it was, and the result is 0 either way.
int AppendVertexElement(std::vector<gpu::VertexElement>& declaration,
                        const gpu::VertexElement& element) {
    std::vector<gpu::VertexElement> elements = gpu::DeclarationElements(declaration.data());
    for (const gpu::VertexElement& e : elements)
        if (e.usage == element.usage && e.usage_index == element.usage_index) return 0;
    gpu::VertexElement added = element;
    added.stream = 0;
    // The present vertex size is the new offset: a position and a normal of 12 bytes each put a
    // colour at 24, for a vertex of 28.
    added.offset = std::uint16_t(gpu::DeclarationVertexSize(elements, 0));
    elements.push_back(added);
    // The end marker has to follow the new element, since readers of a declaration stop there.
    elements.push_back(gpu::kDeclEnd);
    declaration = std::move(elements);
    return 0;
}
