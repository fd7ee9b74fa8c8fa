/*
 * Keeps the list of live models and takes each one through loading, updating, culling and drawing.
 * Load finds or creates an object, measures its bounds in the object's own space and runs the
 * setup hook on its subsets; later models that share the object reuse that work. Update poses the
 * frames, queues skinning and runs the update callbacks, after which DrawGroup or
 * CollectRenderItems culls the model and walks the frames for matching subsets. A shared object
 * has a single root transform, so every model writes its own before walking. The walks read their
 * group, level and mask from one global set of values, which Update and DrawGroup overwrite, so
 * CollectRenderItems needs them set again beforehand.
 */
#include "graphics/field/field_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/log.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/model_geometry.h"
#include "graphics/device/object_workers.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_mesh_preparation.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/field/frame_containers.h"
#include "graphics/field/stage_batch.h"
#include "platform/gpu/device.h"

namespace {

// Plain pointers that own nothing: the constructors add a model and the destructor takes it out.
// The order is also the update order in UpdateAllModels.
std::vector<CModel*> g_models;
double g_model_clock = 0;
// Filters for the frame walks, kept global so that the recursive functions need not pass them
// down. One set serves all models, so a value stays until the next caller replaces it.
ModelWalkValues g_walk;
MaterialSetupHook g_setup_hook = PrepareFieldSubset;

// Null until the application object exists; callers test for that, which lets models be loaded and
// measured without a device.
gpu::Device* device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

void Grow(gpu::Vector3& minimum, gpu::Vector3& maximum, const gpu::Vector3& low,
          const gpu::Vector3& high) {
    minimum = {std::min(minimum.x, low.x), std::min(minimum.y, low.y), std::min(minimum.z, low.z)};
    maximum = {std::max(maximum.x, high.x), std::max(maximum.y, high.y),
               std::max(maximum.z, high.z)};
}

D3DMesh* FirstContainer(ObjectFrame* frame) {
    return static_cast<D3DMesh*>(frame->mesh_container);
}
D3DMesh* NextContainer(D3DMesh* container) {
    return static_cast<D3DMesh*>(container->next);
}
ObjectFrame* Sibling(ObjectFrame* frame) {
    return static_cast<ObjectFrame*>(frame->sibling);
}
ObjectFrame* Child(ObjectFrame* frame) {
    return static_cast<ObjectFrame*>(frame->first_child);
}

// Installed by Load as the object's release callback. Dropping the bounds also marks the object as
// unprepared, since Load takes existing bounds as proof that the subset records are filled.
void ReleaseModelResources(D3DObject* object, void*) {
    ReleaseMaterialRecords(object->frame_root);
    object->bounds.reset();
}

// Swaps clockwise and counter-clockwise culling while a mirrored model draws.
class CullModeFlipGuard {
public:
    // Mirroring reverses the winding of every triangle, so the faces to be culled swap sides.
    // Other cull modes are left as they are. If the state cannot be read, the guard stays inactive
    // and its destructor writes nothing, because there is no old value to put back.
    explicit CullModeFlipGuard(bool mirrored) {
        gpu::Device* d = device();
        if (!mirrored || d == nullptr || gpu::Failed(d->GetRenderState(gpu::kRsCullMode, &old_)))
            return;
        active_ = true;
        if (old_ == gpu::kCullCw) d->SetRenderState(gpu::kRsCullMode, gpu::kCullCcw);
        if (old_ == gpu::kCullCcw) d->SetRenderState(gpu::kRsCullMode, gpu::kCullCw);
    }
    // Asks for the device again without testing it: an active guard found one when it was built,
    // and that device has to outlive the guard.
    ~CullModeFlipGuard() {
        if (active_) device()->SetRenderState(gpu::kRsCullMode, old_);
    }
    CullModeFlipGuard(const CullModeFlipGuard&) = delete;
    CullModeFlipGuard& operator=(const CullModeFlipGuard&) = delete;

private:
    std::uint32_t old_ = 0;
    bool active_ = false;
};

// Whether any container of the hierarchy is skinned or has a subset that
// turns towards the camera as it draws.
bool HasMovingShape(ObjectFrame* frame) {
    // Such shapes can leave the box measured at load time, so a model that has one must not be
    // culled by the tight view-volume test in IsVisible. One skinned container or one turning
    // subset is enough.
    constexpr std::uint32_t kTurning = kExtendTrace1 | kExtendTrace2 | kExtendTrace3;
    return !EveryContainer(frame, [](ObjectFrame*, D3DMesh* c) {
        return !c->skin_source && c->bone_matrices.empty() &&
               std::none_of(c->subset_materials.begin(), c->subset_materials.end(),
                            [](const SMeshMaterial& r) { return (r.flags & kTurning) != 0; });
    });
}

// The largest factor by which the matrix stretches a length.
float LargestScale(const gpu::Matrix& m) {
    // Works on squared row lengths and takes a single root at the end: rows of squared length 1, 4
    // and 9 give 3. The fourth row is left out because it only moves points.
    float largest = 0;
    for (int row = 0; row < 3; ++row)
        largest = std::max(largest, m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] +
                                        m.m[row][2] * m.m[row][2]);
    return std::sqrt(largest);
}

// Gate shared by the update, draw and collect walks. Preparation leaves the vertex list empty for
// a subset that uses no vertices, so such a record is never taken. Neither is one whose flags are
// 0, even under a mask with all bits set.
bool Takes(const SMeshMaterial& record, std::uint32_t mask) {
    return !record.vertices.empty() && (record.flags & mask) != 0;
}

}  // namespace

MaterialSetupHook& material_setup_hook() {
    return g_setup_hook;
}
ModelWalkValues& model_walk_values() {
    return g_walk;
}
const std::vector<CModel*>& model_list() {
    return g_models;
}
double& global_model_clock() {
    return g_model_clock;
}

CModel::CModel() {
    g_models.push_back(this);
}

// The flags leave out auto-update, so UpdateAllModels passes a carrier by. If `before` is not
// listed, the search yields the end of the list and the insertion appends.
CModel::CModel(std::unique_ptr<StageBatch> batch, const CModel* before)
    : flags(kModelDrawn), carried_batch_(std::move(batch)) {
    g_models.insert(std::find(g_models.begin(), g_models.end(), before), this);
}

CModel::~CModel() {
    // The batch holds on to this model, so it has to let go before the object and the model
    // disappear.
    if (batched_in_ != nullptr) batched_in_->Forget(this);
    if (object != nullptr) {
        // As the last user of an object without a release callback, the model frees the records
        // and bounds itself. With a callback installed this is left to ReleaseModelResources, as
        // doing both would lower the containers' user counts twice.
        if (object->references.load() == 1 && object->release_callback == nullptr) {
            ReleaseMaterialRecords(object->frame_root);
            object->bounds.reset();
        }
        object->Release();
    }
    std::erase(g_models, this);
    UpdateGroupMaxLevels();
}

// The destructor is private, so this is how other code ends a model's life. The count is a plain
// integer, which is enough while models stay on the main thread.
void CModel::Release() {
    if (--references == 0) delete this;
}

void ReleaseMaterialRecords(ObjectFrame* frame) {
    if (frame == nullptr) return;
    for (D3DMesh* c = FirstContainer(frame); c != nullptr; c = NextContainer(c)) {
        if (c->subset_materials.empty()) continue;
        // Undoes the increment made in PrepareFrame. With two users the first call goes from 2 to
        // 1 and keeps the records; the second reaches 0 and clears them.
        if (--c->subset_material_users > 0) continue;
        c->subset_materials.clear();
        c->subset_material_users = 0;
    }
    ReleaseMaterialRecords(Sibling(frame));
    ReleaseMaterialRecords(Child(frame));
}

gpu::Hresult CModel::Load(const char* path, FieldLoadRecord* record, const gpu::Matrix* placement,
                          bool force_duplicate, std::uint32_t options) {
    // Loading again gives up the previous object first, and the member is already null when
    // Release runs. If a later step fails before a new object is found, the model is left without
    // one.
    if (object != nullptr) std::exchange(object, nullptr)->Release();
    if (object_jobs_pending()) FlushObjectWorkers();
    if (path == nullptr) return gpu::kErrFail;

    if (D3DObject* found = FindObjectByName(FileNamePart(path).c_str())) {
        // An object with an animation controller has its own pose and time, so two models cannot
        // share it and the second gets a duplicate. Unanimated objects are shared by reference
        // unless the caller forces a copy.
        if (!force_duplicate && !found->controller) {
            found->AddRef();
            object = found;
        } else if ((object = D3DObject::Duplicate(found)) != nullptr) {
            // The duplicate must not report events to whoever listens to the object it was copied
            // from. If duplication fails, `object` stays null and the file is loaded below.
            object->event_callback = nullptr;
            object->event_user = nullptr;
        }
    }
    if (object == nullptr) {
        if (gpu::Hresult hr = CreateD3DObject(path, options, &object); gpu::Failed(hr)) return hr;
    }
    // The object's base matrix applies first, then the placement. RootTransform later puts the
    // world matrix after both.
    offset = placement != nullptr ? gpu::MatrixMultiply(object->base_matrix, *placement)
                                  : object->base_matrix;
    // An earlier model has already prepared this object. The setup hook does not run again and
    // `record` is not touched; only this model's own rigid flag remains to be worked out.
    if (object->bounds) {
        rigid_ = !object->controller && !HasMovingShape(object->frame_root);
        return gpu::kOk;
    }

    // Poses the object at its current animation time under an identity root, so that the bounds
    // come out in the object's own space and hold for every placement.
    object->AdvanceAnimation(0);
    object->root_transform = gpu::MatrixIdentity();
    UpdateFrameMatrices(object->frame_root, gpu::MatrixIdentity());
    // Has to exist before PrepareFrame, which grows the box and raises the group levels in it, and
    // fails without it.
    object->bounds = std::make_unique<ModelBounds>();
    const gpu::Hresult hr = PrepareFrame(object->frame_root, record);
    UpdateGroupMaxLevels();
    ModelBounds& b = *object->bounds;
    // The sphere goes around the box, with half the diagonal as its radius. A box from (0,0,0) to
    // (6,2,3) has a diagonal of 7, so the centre is (3,1,1.5) and the radius 3.5.
    b.centre = (b.minimum + b.maximum) * 0.5f;
    b.radius = 0.5f * gpu::Vec3Length(b.maximum - b.minimum);
    // Installed even when preparation failed part way, so that the records counted up to that
    // point are given back with the object.
    object->release_callback = ReleaseModelResources;
    // Bounds measured without a device leave the frames' own placements out.
    rigid_ = gpu::Succeeded(hr) && d3d_app != nullptr && !object->controller &&
             !HasMovingShape(object->frame_root);
    return hr;
}

gpu::Hresult CModel::PrepareFrame(ObjectFrame* frame, FieldLoadRecord* record) {
    if (frame == nullptr) return gpu::kOk;
    for (D3DMesh* c = FirstContainer(frame); c != nullptr; c = NextContainer(c)) {
        // Counts one more user of the container. From the second on, the records are already
        // filled and are left alone; ReleaseMaterialRecords takes the count down again.
        if (++c->subset_material_users >= 2) continue;
        gpu::Mesh* mesh = c->mesh();
        if (c->attribute_table.empty() && mesh != nullptr) {
            std::uint32_t count = 0;
            // The first call, with a null table, only asks for the number of entries; the second
            // fills the storage sized from it.
            mesh->GetAttributeTable(nullptr, &count);
            c->attribute_table.resize(count);
            if (count > 0) mesh->GetAttributeTable(c->attribute_table.data(), &count);
        }
        if (c->second_textures.empty()) c->second_textures.assign(c->num_materials, nullptr);
        if (c->subset_materials.empty()) c->subset_materials.resize(c->num_materials);
        if (!object->bounds) return gpu::kErrFail;
        // Placement and skinning come before measuring, so the box covers the mesh where its frame
        // puts it and in its current pose.
        SetMeshWorldTransform(frame, c);
        SkinMeshContainerNow(c);
        gpu::Vector3 low, high;
        if (mesh != nullptr &&
            gpu::Succeeded(ComputeMeshBounds(mesh, &low, &high,
                                             d3d_app != nullptr ? &d3d_app->world : nullptr)))
            Grow(object->bounds->minimum, object->bounds->maximum, low, high);
        for (std::uint32_t i = 0; i < c->subset_materials.size(); ++i) {
            SMeshMaterial& r = c->subset_materials[i];
            r.subset = static_cast<std::int32_t>(i);
            CollectSubsetVertices(c, i, &r.vertices);
            // An unused subset gets no centre and no call to the setup hook. Its record stays in
            // the array so that the index still equals the subset number.
            if (r.vertices.empty()) continue;
            // Kept in the mesh's own space; CollectFrames moves it through world and view each
            // time it is needed.
            r.centre = {};
            if (gpu::Succeeded(VertexListBounds(c, r.vertices, &low, &high)))
                r.centre = (low + high) * 0.5f;
            if (g_setup_hook != nullptr) {
                if (gpu::Hresult hr = g_setup_hook(this, frame, c, &r, record); hr < 0) return hr;
            }
        }
        // Runs after the hook, which may have set group and level. Each of the 32 groups keeps its
        // highest level, which DrawGroup uses as the upper end when it draws all levels. A record
        // outside groups 0 to 31 has no slot.
        for (const SMeshMaterial& r : c->subset_materials) {
            if (r.render_group < 0 || r.render_group >= 32) continue;
            std::int32_t& level = object->bounds->group_levels[r.render_group];
            level = std::max(level, r.level);
        }
    }
    if (gpu::Hresult hr = PrepareFrame(Sibling(frame), record); gpu::Failed(hr)) return hr;
    return PrepareFrame(Child(frame), record);
}

// Changes only the root transform and marks the frames as out of date; their matrices follow with
// the next Update or with a draw or collect call that finds the model visible.
void CModel::SetWorldMatrix(const gpu::Matrix& matrix) {
    world = matrix;
    if (object == nullptr) return;
    object->root_transform = RootTransform();
    object->flags |= kObjectUpdateFrames;
}

namespace {

gpu::Hresult UpdateFrame(CModel* model, ObjectFrame* frame) {
    if (frame == nullptr) return gpu::kOk;
    for (D3DMesh* c = FirstContainer(frame); c != nullptr; c = NextContainer(c)) {
        if (gpu::Hresult hr = QueueSkinningJob(model->object, c); gpu::Failed(hr)) return hr;
        bool placed = false;
        for (SMeshMaterial& r : c->subset_materials) {
            if (!Takes(r, g_walk.mask) || r.update == nullptr) continue;
            // The world transform is set on the first subset that has a callback and then serves
            // the rest of the container, so a container without callbacks costs nothing here.
            if (!placed) {
                if (gpu::Hresult hr = SetMeshWorldTransform(frame, c); gpu::Failed(hr)) return hr;
                placed = true;
            }
            r.update(model, frame, c, &r, g_walk.user, g_walk.callback_time);
        }
    }
    if (gpu::Hresult hr = UpdateFrame(model, Sibling(frame)); gpu::Failed(hr)) return hr;
    return UpdateFrame(model, Child(frame));
}

}  // namespace

gpu::Hresult CModel::Update(CModel* model, void* field, double dt) {
    if (model == nullptr || model->object == nullptr) return gpu::kOk;
    double elapsed = dt;
    if ((model->flags & kModelGlobalClock) != 0) {
        // Catches up with the shared clock however long ago the last update was: a model at 2.0
        // with the shared clock at 2.5 gets 0.5. A model ahead of the shared clock gets 0 rather
        // than running backwards.
        elapsed = std::max(0.0, g_model_clock - model->clock);
        model->clock = g_model_clock;
    } else {
        model->clock += dt * model->speed;
    }
    D3DObject* o = model->object;
    // Order matters: the animation sets the local poses, the frame matrices are built from them,
    // and only then do the callbacks run, so they see this update's placement.
    o->AdvanceAnimation(elapsed);
    o->root_transform = model->RootTransform();
    UpdateFrameMatrices(o->frame_root, o->root_transform);
    g_walk.user = field;
    // All bits set, so update callbacks run for every pass a subset belongs to. This replaces the
    // mask of whatever pass ran before.
    g_walk.mask = 0xFFFFFFFFu;
    g_walk.callback_time = elapsed * model->speed;
    return UpdateFrame(model, o->frame_root);
}

gpu::Hresult UpdateAllModels(void* field, double dt) {
    if (field == nullptr && !field_map_holders().empty()) field = field_map_holders().front();
    // Moves on before the loop, so models on the global clock already see the new time in this
    // round.
    g_model_clock += dt;
    ++skinning_update_depth();
    // By index: an update callback may add or remove models.
    for (std::size_t i = 0; i < g_models.size(); ++i)
        if ((g_models[i]->flags & kModelAutoUpdate) != 0) CModel::Update(g_models[i], field, dt);
    // Updates can nest, since a callback may start another. Only the outermost call brings the
    // depth back to 0 and flushes the workers, once for all the models.
    if (--skinning_update_depth() == 0 && object_jobs_pending()) FlushObjectWorkers();
    return gpu::kOk;
}

namespace {

// 0: stop the whole walk.
int VisitFrame(CModel* model, ObjectFrame* frame, MaterialVisitor visitor, void* user) {
    if (frame == nullptr) return 1;
    const int frame_result = visitor(model, frame, nullptr, nullptr, user);
    if (frame_result == 0) return 0;
    if (frame_result > 0) {
        for (D3DMesh* c = FirstContainer(frame); c != nullptr; c = NextContainer(c)) {
            const int container_result = visitor(model, frame, c, nullptr, user);
            if (container_result == 0) return 0;
            if (container_result < 0) continue;
            for (SMeshMaterial& r : c->subset_materials) {
                const int result = visitor(model, frame, c, &r, user);
                if (result == 0) return 0;
                if (result < 0) break;
            }
        }
    }
    if (VisitFrame(model, Sibling(frame), visitor, user) == 0) return 0;
    return VisitFrame(model, Child(frame), visitor, user);
}

// Only ever raises a level. After a record's level has been lowered, the group keeps its old top,
// and drawing all levels walks the frames once more without finding anything there.
void RaiseLevels(ObjectFrame* frame, ModelBounds& bounds) {
    if (frame == nullptr) return;
    for (D3DMesh* c = FirstContainer(frame); c != nullptr; c = NextContainer(c)) {
        for (const SMeshMaterial& r : c->subset_materials) {
            if (r.render_group < 0 || r.render_group >= 32) continue;
            bounds.group_levels[r.render_group] =
                std::max(bounds.group_levels[r.render_group], r.level);
        }
    }
    RaiseLevels(Sibling(frame), bounds);
    RaiseLevels(Child(frame), bounds);
}

}  // namespace

int CModel::VisitMaterials(MaterialVisitor visitor, void* user) {
    if (object == nullptr || visitor == nullptr) return 1;
    return VisitFrame(this, object->frame_root, visitor, user);
}

void CModel::UpdateGroupLevels() {
    if (object != nullptr && object->bounds) RaiseLevels(object->frame_root, *object->bounds);
}

// Each side plane is read off the projection matrix's columns as w + x >= 0,
// w - x >= 0, w + y >= 0 and w - y >= 0.
bool SphereMeetsViewVolume(const gpu::Vector3& c, float radius) {
    // Reads the application without testing it, so callers must make sure it exists, as IsVisible
    // does.
    const gpu::Matrix& p = d3d_app->projection;
    for (int column = 0; column < 2; ++column) {
        for (const float sign : {1.0f, -1.0f}) {
            const float a = p.m[0][3] + sign * p.m[0][column];
            const float b = p.m[1][3] + sign * p.m[1][column];
            const float z = p.m[2][3] + sign * p.m[2][column];
            const float d = p.m[3][3] + sign * p.m[3][column];
            const float length = std::sqrt(a * a + b * b + z * z);
            // The planes are not normalised, so the radius is multiplied by the normal's length
            // instead. For the plane x + z >= 0 a centre at (-5,0,2) gives -3: radius 2 allows
            // down to about -2.83 and is rejected, radius 3 allows about -4.24 and passes. A
            // sphere near a corner may pass although it lies just outside.
            if (a * c.x + b * c.y + z * c.z + d < -radius * length) return false;
        }
    }
    return true;
}

bool CModel::IsVisible() const {
    if (object == nullptr || !object->bounds || d3d_app == nullptr) return false;
    const D3DApplication& app = *d3d_app;
    const gpu::Matrix root = RootTransform();
    const gpu::Matrix placed = gpu::MatrixMultiply(root, app.view);
    const gpu::Vector3 c = gpu::Vec3TransformCoord(object->bounds->centre, placed);
    const float r = object->bounds->radius;
    const float near_z = app.near_z, far_z = app.far_z;
    // View space looks along positive z, so this drops spheres that end before the near plane or
    // begin beyond the far one.
    if (near_z > c.z + r || c.z - r > far_z) return false;
    if (gpu::Device* d = device()) {
        std::uint32_t fog = 0, fog_end_bits = 0;
        if (gpu::Succeeded(d->GetRenderState(gpu::kRsFogEnable, &fog)) && fog != 0 &&
            gpu::Succeeded(d->GetRenderState(gpu::kRsFogEnd, &fog_end_bits))) {
            // Render states are 32-bit integers, and the fog end is stored as the bit pattern of a
            // float; copying the bytes recovers it where a numeric conversion would not.
            float fog_end = 0;
            std::memcpy(&fog_end, &fog_end_bits, sizeof fog_end);
            if (c.z - r > fog_end) return false;
        }
    }
    // A steeper view widens the margin up to one and a half times.
    const float widen = std::fabs(app.view_direction.y) * 0.5f + 1.0f;
    const gpu::Matrix identity = gpu::MatrixIdentity();
    // The sphere's nearest depth gives the largest size on screen. Clamping keeps it at or beyond
    // the near plane when the camera is inside the sphere, where projecting a zero or negative
    // depth would give nonsense.
    const float d = std::max(near_z, std::min(far_z, c.z - r));
    // The mirrored pass turns the projection upside down; the margin is a
    // size, so it is measured the right way up.
    gpu::Matrix upright = app.projection;
    upright.m[1][1] = std::fabs(upright.m[1][1]);
    // Projecting a point off the view axis yields half the viewport plus the size on screen. With
    // an 800 wide viewport at 0, a horizontal projection factor of 1, r * widen = 1 and d = 4,
    // margin.x is 400 + 100 = 500, so centres between -500 and 1300 pass. The y is negative
    // because screen y grows downwards.
    const gpu::Vector3 margin =
        gpu::Vec3Project({r * widen, -r * widen, d}, app.viewport, upright, identity, identity);
    const gpu::Vector3 p = gpu::Vec3Project({c.x, c.y, std::max(near_z, std::min(far_z, c.z))},
                                            app.viewport, app.projection, identity, identity);
    const auto width = static_cast<float>(app.viewport.width);
    const auto height = static_cast<float>(app.viewport.height);
    if (p.x <= -margin.x || p.x >= width + margin.x || p.y <= -margin.y || p.y >= height + margin.y)
        return false;
    // The margin lets through whatever lies within half a screen of the view,
    // which on a laid floor is most of its pieces. A rigid model drawn by its
    // subsets alone shows nothing when its sphere is outside the view volume;
    // the shadow map's casters are seen from the light, not the view.
    if (!rigid_ || draw_hook != nullptr ||
        (field_render_state().pass_flags & kFieldPassShadowMap) != 0)
        return true;
    return SphereMeetsViewVolume(c, r * LargestScale(root));
}

gpu::Hresult CModel::DrawFrames(ObjectFrame* frame) {
    if (frame == nullptr) return gpu::kOk;
    for (D3DMesh* c = FirstContainer(frame); c != nullptr; c = NextContainer(c)) {
        bool placed = false;
        for (SMeshMaterial& r : c->subset_materials) {
            if (!Takes(r, g_walk.mask) || r.level != g_walk.level || r.render_group != g_walk.group)
                continue;
            if (!placed) {
                if (gpu::Hresult hr = SetMeshWorldTransform(frame, c); gpu::Failed(hr)) return hr;
                placed = true;
            }
            // A non-zero result means the callback has dealt with the subset. Zero, or no
            // callback, falls through to plain drawing with the container's own material and first
            // texture.
            if (r.draw != nullptr && r.draw(this, frame, c, &r, g_walk.user) != 0) continue;
            gpu::Device* d = device();
            const auto subset = static_cast<std::uint32_t>(r.subset);
            if (d != nullptr && subset < c->material_copies.size()) {
                d->SetMaterial(&c->material_copies[subset].material);
                D3DTexture* texture = subset < c->textures.size() ? c->textures[subset] : nullptr;
                if (gpu::Hresult hr = d->SetTexture(0, texture ? texture->texture.Get() : nullptr);
                    gpu::Failed(hr))
                    LogDeviceResult("D3D_SetTexture", hr);
            }
            if (c->mesh() == nullptr) continue;
            if (gpu::Hresult hr = c->mesh()->DrawSubset(subset); gpu::Failed(hr)) return hr;
        }
    }
    if (gpu::Hresult hr = DrawFrames(Sibling(frame)); gpu::Failed(hr)) return hr;
    return DrawFrames(Child(frame));
}

gpu::Hresult CModel::DrawGroup(std::int32_t group, std::int32_t level, std::uint32_t mask,
                               void* user) {
    // Comes before the visibility test: a carrier has no object, so IsVisible would turn it away
    // and its batch would never be drawn.
    if (carried_batch_) return carried_batch_->Draw(this, group, level, mask, user);
    if (batched_in_ != nullptr && batched_in_->CoversCall(group, level, mask)) return gpu::kOk;
    if (!IsVisible()) return gpu::kOk;
    g_walk.group = group;
    g_walk.level = level;
    g_walk.mask = mask;
    g_walk.user = user;
    // Another model sharing the object may have drawn last and left its own placement in the
    // frames, so they are rebuilt for every call.
    object->root_transform = RootTransform();
    UpdateFrameMatrices(object->frame_root, object->root_transform);
    SkinningBarrier();
    // When the hook skips the draw, its closing call with 0 is skipped as well.
    if (draw_hook != nullptr && draw_hook(this, 1, group, level, mask, user, draw_hook_user) != 0)
        return gpu::kOk;
    gpu::Hresult hr = gpu::kOk;
    {
        CullModeFlipGuard flip((flags & kModelMirrored) != 0);
        if (level == INT_MAX) {
            // With a top level of 2 the frames are walked three times, for levels 0, 1 and 2, so
            // lower levels are finished first across the whole model. A group outside 0 to 31 gets
            // -1 and draws nothing.
            const std::int32_t top =
                group >= 0 && group < 32 ? object->bounds->group_levels[group] : -1;
            for (std::int32_t l = 0; l <= top && gpu::Succeeded(hr); ++l) {
                g_walk.level = l;
                hr = DrawFrames(object->frame_root);
            }
        } else {
            hr = DrawFrames(object->frame_root);
        }
        // Still inside the guard's scope, so the hook sees the flipped culling; the old mode
        // returns when the block ends.
        if (draw_hook != nullptr) draw_hook(this, 0, group, level, mask, user, draw_hook_user);
    }
    return hr;
}

gpu::Hresult CModel::CollectFrames(ObjectFrame* frame, RenderList& list) {
    if (frame == nullptr) return gpu::kOk;
    for (D3DMesh* c = FirstContainer(frame); c != nullptr; c = NextContainer(c)) {
        bool placed = false;
        gpu::Matrix world_now = gpu::MatrixIdentity();
        for (SMeshMaterial& r : c->subset_materials) {
            if (!Takes(r, g_walk.mask) || r.render_group != g_walk.group ||
                (g_walk.level != INT_MAX && r.level != g_walk.level))
                continue;
            if (!placed) {
                if (gpu::Hresult hr = SetMeshWorldTransform(frame, c); gpu::Failed(hr)) return hr;
                if (gpu::Device* d = device()) d->GetTransform(gpu::kTsWorld, &world_now);
                placed = true;
            }
            // Moves the centre from mesh to world to view space. The caller has to put the current
            // view matrix in the list beforehand, since it starts as identity.
            const gpu::Vector3 centre =
                gpu::Vec3TransformCoord(gpu::Vec3TransformCoord(r.centre, world_now), list.view);
            // The item points straight at the model, frame, container and record, so the list must
            // be used up before any of them is freed.
            list.items.push_back({centre, this, frame, c, &r});
        }
    }
    if (gpu::Hresult hr = CollectFrames(Sibling(frame), list); gpu::Failed(hr)) return hr;
    return CollectFrames(Child(frame), list);
}

gpu::Hresult CModel::CollectRenderItems(RenderList& list) {
    // A batched model's subsets all lie in groups drawn unsorted.
    if (batched_in_ != nullptr || !IsVisible()) return gpu::kOk;
    object->root_transform = RootTransform();
    UpdateFrameMatrices(object->frame_root, object->root_transform);
    CullModeFlipGuard flip((flags & kModelMirrored) != 0);
    return CollectFrames(object->frame_root, list);
}

void SortRenderItemsByDepth(RenderList& list) {
    list.items.sort(
        [](const RenderItem& a, const RenderItem& b) { return a.centre.z > b.centre.z; });
}

// Run after the depth sort, it keeps far before near within each level. Depths 9, 7, 5 on levels
// 1, 1, 0 become 5, 9, 7.
void SortRenderItemsByLevel(RenderList& list) {
    list.items.sort(
        [](const RenderItem& a, const RenderItem& b) { return a.record->level < b.record->level; });
}

// Adds to the box passed in and never resets it, so the caller sets the starting corners and can
// gather several hierarchies into one box.
gpu::Hresult ComputeBoundingBoxMesh(ObjectFrame* frame, gpu::Vector3* minimum,
                                    gpu::Vector3* maximum) {
    if (frame == nullptr) return gpu::kOk;
    if (object_jobs_pending()) FlushObjectWorkers();
    for (D3DMesh* c = FirstContainer(frame); c != nullptr; c = NextContainer(c)) {
        if (object_jobs_pending()) FlushObjectWorkers();
        gpu::Vector3 low, high;
        if (gpu::Hresult hr = ComputeMeshBounds(c->mesh(), &low, &high, nullptr); gpu::Failed(hr))
            return hr;
        gpu::Matrix world = gpu::MatrixIdentity();
        gpu::Device* d = device();
        if (gpu::Failed(SetMeshWorldTransform(frame, c)) || gpu::Failed(SkinMeshContainerNow(c)) ||
            d == nullptr || gpu::Failed(d->GetTransform(gpu::kTsWorld, &world))) {
            // Not treated as an error: the box grows by the mesh's own corners without placement,
            // and the walk goes on.
            log_printf("ComputeBoundingBoxMesh: warning.");
        } else {
            low = gpu::Vec3TransformCoord(low, world);
            high = gpu::Vec3TransformCoord(high, world);
        }
        Grow(*minimum, *maximum, low, high);
    }
    if (gpu::Hresult hr = ComputeBoundingBoxMesh(Sibling(frame), minimum, maximum); gpu::Failed(hr))
        return hr;
    return ComputeBoundingBoxMesh(Child(frame), minimum, maximum);
}

// `last` is included: 0 to 3 sets four stages. Without a device nothing happens.
void SetSamplerFilters(std::uint32_t first, std::uint32_t last, std::uint32_t min_filter,
                       std::uint32_t mag_filter, std::uint32_t anisotropy) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    for (std::uint32_t stage = first; stage <= last; ++stage) {
        d->SetSamplerState(stage, gpu::kSampMinFilter, min_filter);
        d->SetSamplerState(stage, gpu::kSampMagFilter, mag_filter);
        d->SetSamplerState(stage, gpu::kSampMaxAnisotropy, anisotropy);
    }
}
