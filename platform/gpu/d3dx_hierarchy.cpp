// The hierarchy loader and the frame helpers.
#include "platform/gpu/d3dx_hierarchy.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/gpu/d3dx_animation.h"
#include "platform/gpu/x_file.h"
#include "platform/gpu/x_vertex_data.h"

namespace gpu {
namespace {

// Reads the flat data of a data object; a read past the end clears `ok`
// and gives zeros.
class DataReader {
public:
    explicit DataReader(const std::vector<std::uint8_t>& data) : data_(data) {}
    // Stays false once cleared, so a caller can do a run of reads and check once at the end.
    bool ok = true;

    std::uint32_t U32() {
        std::uint32_t v = 0;
        Read(&v, 4);
        return v;
    }
    std::uint16_t U16() {
        std::uint16_t v = 0;
        Read(&v, 2);
        return v;
    }
    float F32() {
        float v = 0;
        Read(&v, 4);
        return v;
    }
    // Braced initialisers are evaluated left to right, which is what keeps the three reads in x,
    // y, z order.
    Vector3 Vec3() { return {F32(), F32(), F32()}; }
    Matrix Mat() {
        Matrix m;
        for (auto& row : m.m)
            for (float& v : row) v = F32();
        return m;
    }
    // Reads up to the zero byte and steps past it, so the next read starts right after the
    // terminator. Without a terminator it fails like any other short read: `ok` is cleared and the
    // rest of the data is given up.
    std::string Str() {
        const auto* start = data_.data() + at_;
        const void* end = std::memchr(start, 0, data_.size() - at_);
        if (!end) {
            ok = false;
            at_ = data_.size();
            return {};
        }
        std::string s(reinterpret_cast<const char*>(start),
                      static_cast<const std::uint8_t*>(end) - start);
        at_ += s.size() + 1;
        return s;
    }
    // True when `count` items of `size` bytes can still be read.
    bool Fits(std::uint64_t count, std::uint64_t size) const {
        // Loaders call this before sizing a vector from a count in the file, so a huge count is
        // refused instead of allocated. The product is taken in 64 bits, and the subtraction
        // cannot wrap because `at_` never passes the end of the data.
        return count * size <= data_.size() - at_;
    }

private:
    void Read(void* out, std::size_t n) {
        // A short read takes nothing but moves to the end: with two bytes left, U32 gives 0 and
        // every later read of a value fails too, rather than picking up misaligned bytes.
        if (data_.size() - at_ < n) {
            ok = false;
            at_ = data_.size();
            return;
        }
        std::memcpy(out, data_.data() + at_, n);
        at_ += n;
    }
    // A reference, not a copy: the object's data must outlive the reader.
    const std::vector<std::uint8_t>& data_;
    std::size_t at_ = 0;
};

// Separates the format's own types from user data. A type in this list that no loader branch
// handles, such as VertexDuplicationIndices, is dropped silently; a type outside it goes to the
// user-data callbacks. A new branch for a type that is missing here would therefore need no entry
// unless some other place can also meet that type and should not hand it on.
bool IsStandardType(const std::string& type) {
    static const std::set<std::string> kTypes = {"Header",
                                                 "Vector",
                                                 "Coords2d",
                                                 "Matrix4x4",
                                                 "ColorRGBA",
                                                 "ColorRGB",
                                                 "IndexedColor",
                                                 "Boolean",
                                                 "Boolean2d",
                                                 "MaterialWrap",
                                                 "TextureFilename",
                                                 "Material",
                                                 "MeshFace",
                                                 "MeshFaceWraps",
                                                 "MeshTextureCoords",
                                                 "MeshMaterialList",
                                                 "MeshNormals",
                                                 "MeshVertexColors",
                                                 "Mesh",
                                                 "FrameTransformMatrix",
                                                 "Frame",
                                                 "FloatKeys",
                                                 "TimedFloatKeys",
                                                 "AnimationKey",
                                                 "AnimationOptions",
                                                 "Animation",
                                                 "AnimationSet",
                                                 "AnimTicksPerSecond",
                                                 "XSkinMeshHeader",
                                                 "SkinWeights",
                                                 "VertexDuplicationIndices",
                                                 "VertexElement",
                                                 "DeclData",
                                                 "FVFData",
                                                 "EffectInstance",
                                                 "EffectParamFloats",
                                                 "EffectParamString",
                                                 "EffectParamDWord"};
    return kTypes.contains(type);
}

// Adds the elements of extra vertex data to a mesh's elements. An element
// of a usage and index the mesh has in the same type takes its place; in
// another type it replaces the mesh's element and goes at the end of the
// vertex. An element that would leave the layout undrawable (a position or
// blend weights not leading the vertex, a normal or tangent that is not
// three floats, a colour that is not a packed colour) is left out. Returns,
// for each extra element, its offset in the vertex or -1.
std::vector<std::int32_t> MergeElements(std::vector<VertexElement>& elements,
                                        const XVertexData& extra) {
    std::vector<std::int32_t> placed;
    for (const VertexElement& e : extra.elements) {
        const auto same =
            std::find_if(elements.begin(), elements.end(), [&](const VertexElement& m) {
                return m.usage == e.usage && m.usage_index == e.usage_index;
            });
        if (same != elements.end() && same->type == e.type) {
            placed.push_back(same->offset);
            continue;
        }
        // The change is tried on a copy, so a refused element leaves the layout exactly as it was.
        std::vector<VertexElement> tried = elements;
        if (same != elements.end()) tried.erase(tried.begin() + (same - elements.begin()));
        VertexElement added = e;
        added.stream = 0;
        // The size is taken from the layout before the removal, so the new element lands after
        // everything, even when it replaces the last one. The replaced element's bytes stay as a
        // gap and no other offset moves; LoadMesh relies on that when it writes the basic elements
        // at their original offsets.
        added.offset = std::uint16_t(DeclarationVertexSize(elements));
        tried.push_back(added);
        // The extra one leaves room for the end marker that LoadMesh appends to the declaration.
        if (!LayoutOfDeclaration(tried).valid || tried.size() + 1 > kMaxDeclLength) {
            placed.push_back(-1);
            continue;
        }
        elements = std::move(tried);
        placed.push_back(added.offset);
    }
    return placed;
}

// A material as read from the file. The flag records whether a texture name was read, which
// decides between passing the name and passing null to the allocator.
struct LoadedMaterial {
    Material material;
    std::string texture;
    bool has_texture = false;
};

// Turns the objects of one parsed file into a frame tree and, if asked, an animation controller;
// made for a single Run. LoadFrame and LoadMesh build frames and containers through the caller's
// allocator, while animation sets are only noted and left to MakeController, which needs the
// finished tree. Whatever is built is linked to the tree as early as possible, so that on an error
// Fail can free all of it from `root_`.
class HierarchyLoader {
public:
    HierarchyLoader(std::uint32_t options, Device* device, AllocateHierarchyInterface* allocator,
                    LoadUserDataInterface* user_data)
        : options_(options), device_(device), allocator_(allocator), user_data_(user_data) {}

    // Takes the top-level objects in file order, then makes the controller. `root` is written only
    // on success. A file that gives no frame and no mesh counts as bad, even when it holds
    // animation sets.
    Hresult Run(const XFileEnum& file, Frame** root, AnimationController** controller) {
        for (const auto& object : file.objects) {
            const std::string& type = object->type_name();
            Frame* made = nullptr;
            if (type == "Frame") {
                const Hresult hr = LoadFrame(*object, &made, 0);
                // Attached before the result is looked at: a frame whose loading failed half way
                // is still handed back, and it must hang on the tree for Fail to free it.
                if (made) Attach(made);
                if (Failed(hr)) return Fail(hr);
            } else if (type == "Mesh") {
                // A top-level mesh has no frame of its own in the file, so it gets one with an
                // empty name. FrameRegisterNamedMatrices passes over empty names, so no animation
                // drives it.
                if (Hresult hr = allocator_->CreateFrame("", &made); Failed(hr)) return Fail(hr);
                Attach(made);
                if (Hresult hr = LoadMesh(*object, made); Failed(hr)) return Fail(hr);
                continue;
            } else if (type == "AnimationSet") {
                // Only noted here, since the frames it animates may come later in the file.
                sets_.push_back(object.get());
            } else if (type == "AnimTicksPerSecond") {
                DataReader r(object->data());
                // Used once the whole loop is done, so the rate applies to every set, also to
                // those that stand before it in the file. If there are several, the last one
                // counts.
                ticks_ = r.U32();
            } else if (!IsStandardType(type) && user_data_) {
                if (Hresult hr = user_data_->LoadTopLevelData(object.get()); Failed(hr))
                    return Fail(hr);
            }
        }
        if (!root_) return Fail(kErrXFileBadFile);
        // Without sets or without a place to put it, no controller is made and the caller's
        // pointer keeps the null it was given on entry.
        if (!sets_.empty() && controller) {
            if (Hresult hr = MakeController(controller); Failed(hr)) return Fail(hr);
        }
        *root = root_;
        return kOk;
    }

private:
    // The first frame becomes the root and later ones go to the end of its sibling list, so
    // top-level frames keep their file order.
    void Attach(Frame* frame) {
        if (!root_) {
            root_ = frame;
            return;
        }
        Frame* f = root_;
        while (f->sibling) f = f->sibling;
        f->sibling = frame;
    }

    // Frees everything built so far through the allocator and passes the error on, so a failed
    // load leaves the caller nothing to release.
    Hresult Fail(Hresult hr) {
        if (root_) FrameDestroy(root_, allocator_);
        root_ = nullptr;
        return hr;
    }

    // Builds one frame with its meshes and subframes, recursively. `out` is set as soon as the
    // frame exists, before any child is read, so on an error the caller still receives the partial
    // frame and must link it where Fail will find it.
    Hresult LoadFrame(const XFileData& data, Frame** out, int depth) {
        Frame* frame = nullptr;
        // Bounds the recursion for deeply nested files. Top-level frames have depth 0, so 65
        // levels are accepted and the next is refused before its frame is created.
        if (depth > 64) return kErrXFileBadFile;
        if (Hresult hr = allocator_->CreateFrame(data.name().c_str(), &frame); Failed(hr))
            return hr;
        if (!frame) return kErrOutOfMemory;
        // Stands when the file gives the frame no matrix of its own.
        frame->transformation = MatrixIdentity();
        *out = frame;
        // Counts the frames made here, named or not, and sizes the controller's outputs. Frames
        // made for top-level meshes are left out because they are never registered.
        ++frame_count_;
        for (std::size_t i = 0; i < data.child_count(); ++i) {
            const XFileData& child = *data.child(i);
            const std::string& type = child.type_name();
            // References are passed over, so an object defined elsewhere in the file is not built
            // a second time under this frame.
            if (child.is_reference()) continue;
            if (type == "FrameTransformMatrix") {
                DataReader r(child.data());
                frame->transformation = r.Mat();
                if (!r.ok) return kErrXFileBadFile;
            } else if (type == "Frame") {
                Frame* sub = nullptr;
                const Hresult hr = LoadFrame(child, &sub, depth + 1);
                // Linked even when its loading failed, for the same reason as in Run: the partial
                // subtree must be reachable from the root before the error travels up.
                if (sub) {
                    Frame** slot = &frame->first_child;
                    while (*slot) slot = &(*slot)->sibling;
                    *slot = sub;
                }
                if (Failed(hr)) return hr;
            } else if (type == "Mesh") {
                if (Hresult hr = LoadMesh(child, frame); Failed(hr)) return hr;
            } else if (!IsStandardType(type) && user_data_) {
                if (Hresult hr = user_data_->LoadFrameChildData(frame, &child); Failed(hr))
                    return hr;
            }
        }
        return kOk;
    }

    Hresult LoadMesh(const XFileData& data, Frame* frame);
    Hresult MakeController(AnimationController** controller);

    std::uint32_t options_;
    Device* device_;
    AllocateHierarchyInterface* allocator_;
    LoadUserDataInterface* user_data_;
    // The head of the top-level sibling list. The loader owns the tree through it until Run
    // succeeds and gives it to the caller.
    Frame* root_ = nullptr;
    std::uint32_t frame_count_ = 0;
    // Point into the parsed file, which has to stay alive until Run returns.
    std::vector<const XFileData*> sets_;
    // The rate used when the file has no AnimTicksPerSecond object.
    std::uint32_t ticks_ = 4800;
};

// Reads one mesh and adds a container for it to `frame`. It first gathers the positions, faces and
// child objects, then splits vertices by normal, cuts the faces into triangles, fills and sorts
// the mesh, and only then derives the adjacency and the skin from the result. Many indices are
// checked while reading, and the later steps use them unchecked.
Hresult HierarchyLoader::LoadMesh(const XFileData& data, Frame* frame) {
    DataReader r(data.data());
    const std::uint32_t vertex_count = r.U32();
    if (!r.Fits(vertex_count, 12)) return kErrXFileBadFile;
    std::vector<Vector3> positions(vertex_count);
    for (Vector3& p : positions) p = r.Vec3();
    const std::uint32_t face_count = r.U32();
    // Each face takes at least four bytes, its corner count, so this bounds the vector before the
    // corners themselves are known.
    if (!r.Fits(face_count, 4)) return kErrXFileBadFile;
    std::vector<std::vector<std::uint32_t>> faces(face_count);
    for (auto& face : faces) {
        const std::uint32_t n = r.U32();
        // Fewer than three corners make no triangle. A count that could not be read comes back as
        // 0 and is refused here too.
        if (!r.Fits(n, 4) || n < 3) return kErrXFileBadFile;
        face.resize(n);
        for (std::uint32_t& index : face) {
            index = r.U32();
            if (index >= vertex_count) return kErrXFileBadFile;
        }
    }
    if (!r.ok || face_count == 0) return kErrXFileBadFile;

    std::vector<Vector3> normals;
    std::vector<std::vector<std::uint32_t>> normal_faces;
    std::vector<std::pair<float, float>> uvs;
    std::vector<std::uint32_t> colors;
    std::vector<LoadedMaterial> materials;
    std::vector<std::uint32_t> face_materials;
    std::vector<SkinInfo::Bone> bones;
    // Held back until the container exists, since the callback is given that container.
    std::vector<const XFileData*> user_children;
    // One entry per DeclData or FVFData child, with values per file vertex.
    std::vector<XVertexData> extra_data;
    for (std::size_t i = 0; i < data.child_count(); ++i) {
        const XFileData& child = *data.child(i);
        const std::string& type = child.type_name();
        DataReader c(child.data());
        if (type == "MeshNormals") {
            const std::uint32_t n = c.U32();
            if (!c.Fits(n, 12)) return kErrXFileBadFile;
            normals.resize(n);
            for (Vector3& v : normals) v = c.Vec3();
            const std::uint32_t nf = c.U32();
            if (!c.Fits(nf, 4)) return kErrXFileBadFile;
            // Faces of normal indices, parallel to `faces`; whether they really match is checked
            // after all the children are read.
            normal_faces.resize(nf);
            for (auto& face : normal_faces) {
                const std::uint32_t k = c.U32();
                if (!c.Fits(k, 4)) return kErrXFileBadFile;
                face.resize(k);
                for (std::uint32_t& index : face) {
                    index = c.U32();
                    if (index >= n) return kErrXFileBadFile;
                }
            }
        } else if (type == "MeshTextureCoords") {
            const std::uint32_t n = c.U32();
            if (!c.Fits(n, 8)) return kErrXFileBadFile;
            uvs.resize(n);
            for (auto& [u, v] : uvs) {
                u = c.F32();
                v = c.F32();
            }
        } else if (type == "MeshVertexColors") {
            const std::uint32_t n = c.U32();
            if (!c.Fits(n, 20)) return kErrXFileBadFile;
            // Vertices the list does not mention stay opaque white. The vector gets one colour per
            // file vertex, whatever the length of the list, because it is later indexed by
            // position.
            colors.assign(vertex_count, 0xFFFFFFFFu);
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t index = c.U32();
                float rgba[4];
                // The file stores red, green, blue, alpha, while ColorArgb takes alpha first.
                // Adding 0.5 rounds to nearest: 0.5 becomes 128.
                for (float& f : rgba) f = std::clamp(c.F32(), 0.0f, 1.0f);
                if (index < vertex_count)
                    colors[index] = ColorArgb(
                        std::uint32_t(rgba[3] * 255 + 0.5f), std::uint32_t(rgba[0] * 255 + 0.5f),
                        std::uint32_t(rgba[1] * 255 + 0.5f), std::uint32_t(rgba[2] * 255 + 0.5f));
            }
        } else if (type == "MeshMaterialList") {
            const std::uint32_t n = c.U32();
            const std::uint32_t nf = c.U32();
            if (!c.Fits(nf, 4)) return kErrXFileBadFile;
            face_materials.resize(nf);
            for (std::uint32_t& m : face_materials) {
                m = c.U32();
                // Together with the check below that exactly n materials were read, this makes
                // every face's material a valid index into the list.
                if (m >= n) return kErrXFileBadFile;
            }
            for (std::size_t k = 0; k < child.child_count(); ++k) {
                const XFileData& mat = *child.child(k);
                if (mat.type_name() != "Material") continue;
                DataReader m(mat.data());
                LoadedMaterial loaded;
                Material& d = loaded.material;
                d.diffuse = {m.F32(), m.F32(), m.F32(), m.F32()};
                d.power = m.F32();
                // The file gives only three components for specular and emissive, so their alpha
                // is set to 1. With four for diffuse and one for power, a material takes eleven
                // floats.
                d.specular = {m.F32(), m.F32(), m.F32(), 1.0f};
                d.emissive = {m.F32(), m.F32(), m.F32(), 1.0f};
                if (!m.ok) return kErrXFileBadFile;
                // Of a material's children only the texture is taken: effect
                // instances are read but not handed on, the containers keep
                // none.
                for (std::size_t t = 0; t < mat.child_count(); ++t) {
                    if (mat.child(t)->type_name() != "TextureFilename") continue;
                    DataReader tr(mat.child(t)->data());
                    loaded.texture = tr.Str();
                    // A name without its terminator does not fail the mesh; the material just
                    // counts as having no texture.
                    loaded.has_texture = tr.ok;
                }
                materials.push_back(std::move(loaded));
            }
            if (materials.size() != n) return kErrXFileBadFile;
        } else if (type == "SkinWeights") {
            // The data holds the bone name, a count, all the vertex indices, all the weights and
            // then the offset matrix, so the weights pair with the indices by place.
            SkinInfo::Bone bone;
            bone.name = c.Str();
            const std::uint32_t n = c.U32();
            if (!c.Fits(n, 8)) return kErrXFileBadFile;
            bone.vertices.resize(n);
            for (std::uint32_t& v : bone.vertices) {
                v = c.U32();
                if (v >= vertex_count) return kErrXFileBadFile;
            }
            bone.weights.resize(n);
            for (float& w : bone.weights) w = c.F32();
            bone.offset = c.Mat();
            if (!c.ok) return kErrXFileBadFile;
            bones.push_back(std::move(bone));
        } else if (type == "DeclData" || type == "FVFData") {
            XVertexData extra;
            // The readers are given the vertex count because the values are later looked up by
            // file vertex.
            if (!(type == "DeclData" ? ReadDeclData(child.data(), vertex_count, &extra)
                                     : ReadFvfData(child.data(), vertex_count, &extra)))
                return kErrXFileBadFile;
            extra_data.push_back(std::move(extra));
        } else if (!IsStandardType(type) && !child.is_reference()) {
            // Only kept as a pointer; the callback is run at the end.
            user_children.push_back(&child);
        }
        // Catches short data in the branches that did not check for themselves. Types that were
        // not read through `c` leave it true.
        if (!c.ok) return kErrXFileBadFile;
    }
    // Texture coordinates are indexed by position below, so a list of any other length cannot be
    // used.
    if (!uvs.empty() && uvs.size() != vertex_count) return kErrXFileBadFile;
    // There are three cases. When the normal faces match the faces in number, each corner has its
    // own normal. Otherwise, when there are as many normals as positions, they pair by index. In
    // any other case every corner uses index 0, so a mesh with normals takes the first one
    // throughout.
    const bool split_normals = !normals.empty() && normal_faces.size() == face_count;
    const bool vertex_normals =
        !normals.empty() && !split_normals && normals.size() == vertex_count;
    if (split_normals)
        for (std::uint32_t f = 0; f < face_count; ++f)
            if (normal_faces[f].size() != faces[f].size()) return kErrXFileBadFile;

    // Vertices: one per distinct (position, normal) pair of the face corners.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> corner_vertex;
    // The file position and normal behind each mesh vertex, in order of first use. For a cube with
    // 8 positions, 6 normals and 6 four-cornered faces it gets 24 entries. It is also the way back
    // from mesh vertices to file vertices for the adjacency and the skin.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> vertex_source;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint32_t> attributes;
    for (std::uint32_t f = 0; f < face_count; ++f) {
        std::vector<std::uint32_t> corners;
        for (std::size_t k = 0; k < faces[f].size(); ++k) {
            const std::uint32_t p = faces[f][k];
            const std::uint32_t n = split_normals ? normal_faces[f][k] : (vertex_normals ? p : 0);
            // The next free number is offered, but it is used only when the pair is new; a known
            // pair gives back the vertex made earlier.
            auto [it, added] =
                corner_vertex.try_emplace({p, n}, std::uint32_t(vertex_source.size()));
            if (added) vertex_source.push_back({p, n});
            corners.push_back(it->second);
        }
        // Indices are 16 bits wide, so 65536 vertices, numbered up to 65535, are the most that
        // fit. The check must come before the narrowing casts below, which would otherwise wrap.
        if (vertex_source.size() > 0x10000) return kErrXFileBadFile;
        const std::uint32_t material =
            face_materials.empty()
                ? 0
                : face_materials[std::min<std::size_t>(f, face_materials.size() - 1)];
        // Cuts the face into a fan around its first corner: corners 0 to 4 give (0,1,2), (0,2,3)
        // and (0,3,4). Each triangle repeats the face's material, which keeps `attributes` at one
        // entry per triangle.
        for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
            indices.insert(indices.end(), {std::uint16_t(corners[0]), std::uint16_t(corners[k]),
                                           std::uint16_t(corners[k + 1])});
            attributes.push_back(material);
        }
    }
    // Every triangle has attribute 0 in this case, so there has to be a material 0 to go with it.
    if (materials.empty()) {
        LoadedMaterial plain;
        plain.material.diffuse = {1, 1, 1, 1};
        materials.push_back(plain);
    }

    std::uint32_t fvf = kFvfXyz;
    if (!normals.empty()) fvf |= kFvfNormal;
    if (!colors.empty()) fvf |= kFvfDiffuse;
    if (!uvs.empty()) fvf |= kFvfTex1;
    // Declared and flexible-format vertex data add their elements to the
    // format's and fill them per vertex of the file.
    std::vector<VertexElement> elements = DeclarationFromFvf(fvf);
    std::vector<std::vector<std::int32_t>> extra_offsets;
    for (const XVertexData& extra : extra_data)
        extra_offsets.push_back(MergeElements(elements, extra));
    Ref<Mesh> mesh;
    const auto faces_made = std::uint32_t(attributes.size());
    const auto vertices_made = std::uint32_t(vertex_source.size());
    Hresult made = kOk;
    // Extra data that only refills elements the format already has leaves the layout unchanged,
    // and the mesh can still be made from the format code. Any added or replaced element needs a
    // full declaration.
    if (elements == DeclarationFromFvf(fvf)) {
        made = Mesh::CreateFVF(faces_made, vertices_made, options_, fvf, device_, mesh.Put());
    } else {
        std::vector<VertexElement> declaration = elements;
        declaration.push_back(kDeclEnd);
        made = Mesh::Create(faces_made, vertices_made, options_, declaration.data(), device_,
                            mesh.Put());
    }
    if (Failed(made)) return made;
    // Offsets of the basic elements alone. They hold in a merged layout as well, because merging
    // adds only at the end and moves nothing. The stride, however, must come from the mesh, since
    // it includes the added elements.
    const FvfLayout layout = DecodeFvf(fvf);
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    std::uint8_t* vertices = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices));
    // Colours, texture coordinates and extra data are looked up by position p and only the normal
    // by n, so vertices split from one file vertex differ in nothing but the normal.
    for (std::size_t v = 0; v < vertex_source.size(); ++v) {
        std::uint8_t* at = vertices + v * stride;
        const auto [p, n] = vertex_source[v];
        std::memcpy(at, &positions[p], 12);
        if (layout.normal >= 0) std::memcpy(at + layout.normal, &normals[n], 12);
        if (layout.diffuse >= 0) std::memcpy(at + layout.diffuse, &colors[p], 4);
        if (layout.tex_count) {
            const float uv[2] = {uvs[p].first, uvs[p].second};
            std::memcpy(at + layout.tex_offset[0], uv, 8);
        }
        for (std::size_t x = 0; x < extra_data.size(); ++x) {
            const XVertexData& extra = extra_data[x];
            for (std::size_t k = 0; k < extra.elements.size(); ++k) {
                if (extra_offsets[x][k] < 0) continue;
                const VertexElement& e = extra.elements[k];
                // Runs after the basic elements are written, so where an extra element shares the
                // place of one of them, the extra value wins.
                std::memcpy(at + extra_offsets[x][k],
                            extra.values.data() + std::size_t(p) * extra.stride + e.offset,
                            DeclTypeSize(e.type));
            }
        }
    }
    mesh->UnlockVertexBuffer();
    std::uint16_t* index_data = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&index_data));
    std::copy(indices.begin(), indices.end(), index_data);
    mesh->UnlockIndexBuffer();
    std::uint32_t* attribute_data = nullptr;
    mesh->LockAttributeBuffer(0, &attribute_data);
    std::copy(attributes.begin(), attributes.end(), attribute_data);
    mesh->UnlockAttributeBuffer();
    // Must come before the adjacency, which is indexed by triangle and so has to follow the final
    // triangle order. The lookups through `vertex_source` afterwards count on the vertex numbers
    // being the same as before the sort.
    mesh->SortByAttribute();

    // Adjacency: the face across each edge, or 0xFFFFFFFF.
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&index_data));
    const std::uint32_t triangles = mesh->GetNumFaces();
    std::vector<std::uint32_t> adjacency(std::size_t(triangles) * 3, 0xFFFFFFFFu);
    // Keyed by file positions rather than mesh vertices, so triangles on both sides of a hard
    // edge, whose vertices were split by normal, still find each other. When several triangles
    // have the same directed edge, emplace keeps the first.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> edges;
    for (std::uint32_t t = 0; t < triangles; ++t)
        for (int e = 0; e < 3; ++e)
            edges.emplace(std::pair<std::uint32_t, std::uint32_t>(
                              vertex_source[index_data[t * 3 + e]].first,
                              vertex_source[index_data[t * 3 + (e + 1) % 3]].first),
                          t);
    for (std::uint32_t t = 0; t < triangles; ++t)
        for (int e = 0; e < 3; ++e) {
            // A neighbour runs along the shared edge the other way. With triangles (0,1,2) and
            // (2,1,3), edge 1 to 2 of the first meets edge 2 to 1 of the second, so entry 1
            // becomes 1 and entry 3 becomes 0.
            auto it = edges.find({vertex_source[index_data[t * 3 + (e + 1) % 3]].first,
                                  vertex_source[index_data[t * 3 + e]].first});
            if (it != edges.end() && it->second != t) adjacency[t * 3 + e] = it->second;
        }
    mesh->UnlockIndexBuffer();

    Ref<SkinInfo> skin;
    if (!bones.empty()) {
        // Bones name file vertices; every vertex made from one moves with it.
        std::vector<std::vector<std::uint32_t>> made_from(vertex_count);
        for (std::uint32_t v = 0; v < vertex_source.size(); ++v)
            made_from[vertex_source[v].first].push_back(v);
        // Rewrites each bone from file vertices to mesh vertices. If file vertex 5 with weight 0.5
        // became mesh vertices 7 and 9, the bone gets both, each with 0.5. A file vertex that no
        // face uses has no mesh vertex and drops out.
        for (SkinInfo::Bone& bone : bones) {
            std::vector<std::uint32_t> vertices_of;
            std::vector<float> weights;
            for (std::size_t k = 0; k < bone.vertices.size(); ++k)
                for (std::uint32_t v : made_from[bone.vertices[k]]) {
                    vertices_of.push_back(v);
                    weights.push_back(bone.weights[k]);
                }
            bone.vertices = std::move(vertices_of);
            bone.weights = std::move(weights);
        }
        const std::vector<VertexElement> declaration = mesh->GetDeclaration();
        skin = Ref<SkinInfo>(
            new SkinInfo(mesh->GetNumVertices(), declaration.data(), std::move(bones)));
    }

    std::vector<XMaterial> file_materials(materials.size());
    for (std::size_t m = 0; m < materials.size(); ++m) {
        file_materials[m].material = materials[m].material;
        // Points into `materials`, so the name is valid only until this function returns, and the
        // vector must not change before the allocator has been called.
        file_materials[m].texture_filename =
            materials[m].has_texture ? materials[m].texture.c_str() : nullptr;
    }
    MeshData mesh_data{kMeshDataMesh, mesh.Get()};
    MeshContainer* container = nullptr;
    if (Hresult hr = allocator_->CreateMeshContainer(
            data.name().c_str(), &mesh_data, file_materials.data(), nullptr,
            std::uint32_t(file_materials.size()), adjacency.data(), skin.Get(), &container);
        Failed(hr))
        return hr;
    if (!container) return kErrOutOfMemory;
    // Goes to the end of the frame's chain, so several meshes in one frame keep their file order.
    MeshContainer** slot = &frame->mesh_container;
    while (*slot) slot = &(*slot)->next;
    *slot = container;
    // Runs after the container is linked, so if the callback fails, Fail frees the container along
    // with the tree.
    for (const XFileData* child : user_children)
        if (user_data_)
            if (Hresult hr = user_data_->LoadMeshChildData(container, child); Failed(hr)) return hr;
    return kOk;
}

// Turns the noted sets into looping animation sets, registers the frame matrices and starts the
// first set on track 0. It runs after the whole tree is loaded, as the frames have to exist to be
// registered. On an error the caller, Run, frees the frames.
Hresult HierarchyLoader::MakeController(AnimationController** out) {
    Ref<AnimationController> controller(
        new AnimationController(std::max(frame_count_, 1u), std::uint32_t(sets_.size()),
                                /*max_tracks=*/2, /*max_events=*/30));
    for (const XFileData* set_data : sets_) {
        std::vector<FrameAnimation> animations;
        for (std::size_t a = 0; a < set_data->child_count(); ++a) {
            const XFileData& anim = *set_data->child(a);
            if (anim.type_name() != "Animation") continue;
            FrameAnimation frame_animation;
            for (std::size_t k = 0; k < anim.child_count(); ++k) {
                const XFileData& child = *anim.child(k);
                if (child.type_name() == "Frame") {
                    // The frame child serves only to name the target; the keys are tied to the
                    // frame by that name and not by a pointer.
                    frame_animation.name = child.name();
                    continue;
                }
                if (child.type_name() != "AnimationKey") continue;
                DataReader r(child.data());
                const std::uint32_t type = r.U32();
                const std::uint32_t n = r.U32();
                // Every key has at least a time and a value count, eight bytes together.
                if (!r.Fits(n, 8)) return kErrXFileBadFile;
                for (std::uint32_t key = 0; key < n; ++key) {
                    const float time = float(r.U32());
                    const std::uint32_t values = r.U32();
                    // Type 0 is a rotation with 4 values, 1 a scale and 2 a translation with 3
                    // each, and 4 a whole matrix with 16. A key of any other type, or with another
                    // value count, makes the file bad.
                    const std::uint32_t expected = type == 0 ? 4 : type == 4 ? 16 : 3;
                    if (values != expected || type == 3 || type > 4) return kErrXFileBadFile;
                    if (type == 0) {
                        Quaternion q;
                        // The file stores w first, so the members cannot be filled in the order x,
                        // y, z, w.
                        q.w = r.F32();
                        q.x = r.F32();
                        q.y = r.F32();
                        q.z = r.F32();
                        frame_animation.rotations.push_back({time, q});
                    } else if (type == 1) {
                        frame_animation.scales.push_back({time, r.Vec3()});
                    } else if (type == 2) {
                        frame_animation.translations.push_back({time, r.Vec3()});
                    } else {
                        // The set has no matrix keys, so each one is split into a scale, a
                        // rotation and a translation key at the same time.
                        const Matrix m = r.Mat();
                        Vector3 s, t;
                        Quaternion q;
                        MatrixDecompose(&s, &q, &t, m);
                        frame_animation.scales.push_back({time, s});
                        frame_animation.rotations.push_back({time, q});
                        frame_animation.translations.push_back({time, t});
                    }
                }
                if (!r.ok) return kErrXFileBadFile;
            }
            animations.push_back(std::move(frame_animation));
        }
        // Key times stay in ticks as read; the rate passed along is what relates them to seconds.
        Ref<AnimationSet> set(new AnimationSet(
            set_data->name(), ticks_, kPlaybackLoop,
            std::make_shared<const std::vector<FrameAnimation>>(std::move(animations)), {}, false));
        controller->RegisterAnimationSet(set.Get());
    }
    // The controller gets plain pointers to the frames' matrices and writes through them in
    // AdvanceTime, so the frames must outlive its use.
    FrameRegisterNamedMatrices(root_, controller.Get());
    AnimationSet* first = nullptr;
    // Adds a reference to the set it returns, which is why `first` is released once the track has
    // been given it.
    controller->GetAnimationSet(0, &first);
    controller->SetTrackAnimationSet(0, first);
    controller->SetTrackEnable(0, true);
    if (first) first->Release();
    *out = controller.Detach();
    return kOk;
}

}  // namespace

Hresult LoadMeshHierarchyFromXInMemory(const void* data, std::size_t size, std::uint32_t options,
                                       Device* device, AllocateHierarchyInterface* allocator,
                                       LoadUserDataInterface* user_data, Frame** root,
                                       AnimationController** controller) {
    // `controller` may be null for a caller that wants no animation, and `user_data` may be null
    // as well; the loader tests both before use.
    if (!data || !allocator || !root) return kErrInvalidCall;
    *root = nullptr;
    // Both outputs are cleared before anything can fail, so after an error from parsing or loading
    // the caller finds null and not an old pointer.
    if (controller) *controller = nullptr;
    XFile file;
    XFileEnum objects;
    if (Hresult hr = file.CreateEnumObject(data, size, &objects); Failed(hr)) return hr;
    // The loader keeps pointers into `objects`, which outlives it here as a local of the same
    // function.
    HierarchyLoader loader(options, device, allocator, user_data);
    return loader.Run(objects, root, controller);
}

// Searches a frame, then its children, then its next sibling, so among equal names the first in
// that order is found. A null name or an empty tree gives null.
Frame* FrameFind(Frame* root, const char* name) {
    for (Frame* f = root; f && name; f = f->sibling) {
        if (f->name == name) return f;
        if (Frame* found = FrameFind(f->first_child, name)) return found;
    }
    return nullptr;
}

// Destroys `root`, its later siblings and everything below them, each frame after its children and
// mesh containers. Given a frame inside a tree, it also takes the siblings that follow, and the
// pointer that led to it is not cleared.
Hresult FrameDestroy(Frame* root, AllocateHierarchyInterface* allocator) {
    if (!root || !allocator) return kErrInvalidCall;
    while (root) {
        // The link is read before the frame is destroyed, since the frame may not be touched
        // afterwards; the container loop does the same.
        Frame* next = root->sibling;
        if (root->first_child) FrameDestroy(root->first_child, allocator);
        for (MeshContainer* c = root->mesh_container; c;) {
            MeshContainer* following = c->next;
            allocator->DestroyMeshContainer(c);
            c = following;
        }
        allocator->DestroyFrame(root);
        root = next;
    }
    return kOk;
}

// Covers `root`, its siblings and all their descendants, looping over siblings and recursing only
// into children. A null root registers nothing and succeeds, which is also how the recursion ends
// at a frame without children.
Hresult FrameRegisterNamedMatrices(Frame* root, AnimationController* controller) {
    if (!controller) return kErrInvalidCall;
    for (Frame* f = root; f; f = f->sibling) {
        if (!f->name.empty())
            controller->RegisterAnimationOutput(f->name.c_str(), &f->transformation);
        FrameRegisterNamedMatrices(f->first_child, controller);
    }
    return kOk;
}

}  // namespace gpu
