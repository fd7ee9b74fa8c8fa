// Field-map holders (`CFieldMap`): reference-counted holders of one model,
// all in one holder list, and the field render state that lives while any
// holder does: the options the loaded maps ask for and the water surface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/device/d3d_texture.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/field/field_shading.h"
#include "graphics/field/field_shadow.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

class CFieldMap;
class CXFileExtend;

struct FieldPlane {
    float a = 0, b = 0, c = 0, d = 0;
};

// Every holder alive starts it anew when it is the first; the last one's
// destruction ends it.
struct FieldRenderState {
    std::uint32_t options = 0;     // features the loaded maps may use
    std::uint32_t pass_flags = 0;  // which pass is being drawn (kFieldPass*)
    FieldPhaseCallback phase_callback = nullptr;
    void* callback_context = nullptr;  // the installer's, never read by the renderer
    gpu::Vector3 water_point;
    gpu::Vector3 water_normal;
    FieldPlane water_plane;
    // The scene frame's images and targets.
    gpu::Ref<D3DTexture> background;
    gpu::Ref<D3DTexture> reflect;  // "REFLECT"
    gpu::Ref<D3DTexture> under;    // "UNDER"
    gpu::Ref<D3DTexture> sky;
    gpu::Ref<D3DTexture> scene;  // "SCENE"
    gpu::Ref<D3DTexture> glare;  // "GLARE"
    // The square targets' base edge; the first preparation counts as a change.
    std::uint32_t target_base = 0xFFFFFFFFu;
    // While shadows can be drawn.
    std::unique_ptr<FieldShadowRecord> shadow;
    // While normal mapping or shadows are drawn.
    std::unique_ptr<FieldShadingRecord> shading;
};
FieldRenderState& field_render_state();

// Option bits every loaded field map turns on.
inline constexpr std::uint32_t kFieldMapBaseOptions = 0x3B000000;

class CFieldMap {
public:
    // Reference count 1, in the holder list.
    CFieldMap();
    CFieldMap(const CFieldMap&) = delete;
    CFieldMap& operator=(const CFieldMap&) = delete;

    void AddRef() { ++references; }
    void Release();

    // The new model, or null when the load failed. Only the first holder of
    // a path turns what the material setup collected into render options
    // and water values.
    CModel* Load(const char* path, CXFileExtend* extend, void* setup_data,
                 const gpu::Matrix* placement, bool force_duplicate, std::uint32_t options);

    std::int32_t references = 1;
    CModel* model = nullptr;
    std::string name;
    // The carriers of the batches of the stage last laid through this
    // holder (stage_batch.h); they go with the holder or the next stage.
    std::vector<gpu::Ref<CModel>> stage_batches;

private:
    ~CFieldMap();
};

const std::vector<CFieldMap*>& field_map_holders();
// The holder whose model's object was loaded from the path (compared
// case-insensitively), or null.
CFieldMap* FindFieldMapByModelPath(const char* path);
