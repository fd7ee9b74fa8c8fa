// Models (`CModel`): one loaded object placed in the world with its own
// clock, speed, flags and draw hook. Every live model is in the model list;
// the first model of an object prepares the object's subset records and its
// bounds, which later models of the same object share. The field passes draw
// models by render group and level, and collect subsets for back-to-front
// drawing. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "graphics/device/d3d_object.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

class CModel;
class CXFileExtend;
class StageBatch;

// Model flag bits.
inline constexpr std::uint32_t kModelDrawn = 0x1;
inline constexpr std::uint32_t kModelAutoUpdate = 0x2;
inline constexpr std::uint32_t kModelGlobalClock = 0x4;
inline constexpr std::uint32_t kModelMirrored = 0x8;

// Called with before = 1 ahead of drawing a group (non-zero skips the draw)
// and with before = 0 after it.
using ModelDrawHook = int (*)(CModel* model, int before, std::int32_t group, std::int32_t level,
                              std::uint32_t mask, void* user, void* hook_user);

// What the loader of a field map hands the material setup, and what the
// setup leaves for the loader: option bits and the water surface met.
struct FieldLoadRecord {
    CXFileExtend* extend = nullptr;
    void* setup_data = nullptr;
    std::uint32_t options = 0;
    gpu::Vector3 water_sum;  // x and z summed, y the lowest surface height
    gpu::Vector3 water_normal;
    std::uint32_t water_count = 0;
};

// The field renderer's material setup, called once per subset that uses
// vertices when an object is first prepared; a negative result stops the
// preparation. The field renderer's PrepareFieldSubset at start; without one
// the records keep their defaults.
using MaterialSetupHook = gpu::Hresult (*)(CModel* model, ObjectFrame* frame, D3DMesh* container,
                                           SMeshMaterial* record, void* user);
MaterialSetupHook& material_setup_hook();

// A walk over frames (container and record null), containers (record null)
// and records; see CModel::VisitMaterials.
using MaterialVisitor = int (*)(CModel* model, ObjectFrame* frame, D3DMesh* container,
                                SMeshMaterial* record, void* user);

struct RenderItem {
    gpu::Vector3 centre;  // view space
    CModel* model = nullptr;
    ObjectFrame* frame = nullptr;
    D3DMesh* container = nullptr;
    SMeshMaterial* record = nullptr;
};

struct RenderList {
    std::list<RenderItem> items;
    gpu::Matrix view = gpu::MatrixIdentity();
};

class CModel {
public:
    // Reference count 1, in the model list, flags drawn and auto-update.
    CModel();
    // A model without object that draws a stage batch in its place: in the
    // model list just before `before` (at the end when that is not there),
    // flags drawn.
    CModel(std::unique_ptr<StageBatch> batch, const CModel* before);
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    void AddRef() { ++references; }
    void Release();

    gpu::Hresult Load(const char* path, FieldLoadRecord* record, const gpu::Matrix* offset,
                      bool force_duplicate, std::uint32_t options);
    void SetWorldMatrix(const gpu::Matrix& matrix);
    static gpu::Hresult Update(CModel* model, void* field, double dt);
    // 0 when a visitor stopped the walk.
    int VisitMaterials(MaterialVisitor visitor, void* user);
    void UpdateGroupLevels();
    // The bounding sphere against the view: a margin of half the viewport
    // around it, and for a rigid model without a draw hook, outside the
    // shadow-map pass, also the view volume itself.
    bool IsVisible() const;
    // Level INT_MAX draws every level of the group in turn. A batch's carrier
    // draws its batch instead; a model in a batch draws nothing in a call
    // its batch answered for it.
    gpu::Hresult DrawGroup(std::int32_t group, std::int32_t level, std::uint32_t mask, void* user);
    // The group, level (INT_MAX: any) and pass mask come from
    // set_walk_values beforehand. Nothing from a model in a batch.
    gpu::Hresult CollectRenderItems(RenderList& list);
    // See `rigid_`.
    bool IsRigid() const { return rigid_; }
    // The batch that draws this model while it takes part in one, else null.
    const StageBatch* stage_batch() const { return batched_in_; }
    // The batch this model draws in its place (a batch's carrier), else null.
    const StageBatch* carried_batch() const { return carried_batch_.get(); }

    std::int32_t references = 1;
    D3DObject* object = nullptr;
    gpu::Matrix world = gpu::MatrixIdentity();
    gpu::Matrix offset = gpu::MatrixIdentity();
    double clock = 0;
    double speed = 1.0;
    std::uint32_t flags = kModelDrawn | kModelAutoUpdate;
    ModelDrawHook draw_hook = nullptr;
    void* draw_hook_user = nullptr;

private:
    ~CModel();
    gpu::Hresult PrepareFrame(ObjectFrame* frame, FieldLoadRecord* record);
    gpu::Hresult DrawFrames(ObjectFrame* frame);
    gpu::Hresult CollectFrames(ObjectFrame* frame, RenderList& list);
    gpu::Matrix RootTransform() const { return gpu::MatrixMultiply(offset, world); }

    // The object's shape never leaves its bounds: no animation, no skinned
    // container and no subset that turns towards the camera.
    bool rigid_ = false;
    // The batch this model draws (a batch's carrier), and the batch that
    // draws this model while it takes part in one.
    std::unique_ptr<StageBatch> carried_batch_;
    StageBatch* batched_in_ = nullptr;
    friend class StageBatch;
};

// The values the material walks of a pass read.
struct ModelWalkValues {
    void* user = nullptr;
    std::uint32_t mask = 0;
    double callback_time = 0;
    std::int32_t group = 0;
    std::int32_t level = 0;
};
ModelWalkValues& model_walk_values();

const std::vector<CModel*>& model_list();
double& global_model_clock();

// Advances every auto-update model; with no field given, the first field-map
// holder is handed to the update callbacks.
gpu::Hresult UpdateAllModels(void* field, double dt);

// Whether a sphere (view space) meets the volume between the projection's
// four side planes.
bool SphereMeetsViewVolume(const gpu::Vector3& view_centre, float radius);

// Stable: far before near, equal depths keep their order; nothing allocated.
void SortRenderItemsByDepth(RenderList& list);
// Stable: ascending level.
void SortRenderItemsByLevel(RenderList& list);

// Grows the box by every mesh of the hierarchy, posed in world space where
// the mesh can be posed.
gpu::Hresult ComputeBoundingBoxMesh(ObjectFrame* frame, gpu::Vector3* minimum,
                                    gpu::Vector3* maximum);
void SetSamplerFilters(std::uint32_t first, std::uint32_t last, std::uint32_t min_filter,
                       std::uint32_t mag_filter, std::uint32_t anisotropy);

// Frees the subset records of every container the object's last user
// prepared (one user less each).
void ReleaseMaterialRecords(ObjectFrame* frame);
