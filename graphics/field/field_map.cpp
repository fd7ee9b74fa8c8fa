/*
 * Keeps the list of living holders and the one render state they share. Load passes a
 * FieldLoadRecord through the model's loading, then folds the options and water samples found in
 * it into that state if no holder had the path before. The list also decides when the state is
 * reset: before the first holder joins and after the last leaves.
 */
#include "graphics/field/field_map.h"

#include <strings.h>
#include <algorithm>

#include "graphics/device/d3d_object.h"
#include "graphics/field/field_glare.h"

namespace {

std::vector<CFieldMap*> g_holders;
FieldRenderState g_state;

// The render state with none of its targets, and the glare's sum target
// that lives beside them released too.
void StartAfresh() {
    g_state = FieldRenderState{};
    glare_sum_target().Reset();
}

}  // namespace

FieldRenderState& field_render_state() {
    return g_state;
}

const std::vector<CFieldMap*>& field_map_holders() {
    return g_holders;
}

CFieldMap::CFieldMap() {
    if (g_holders.empty()) StartAfresh();
    g_holders.push_back(this);
}

CFieldMap::~CFieldMap() {
    // The pointer is cleared before the release, so a path search made meanwhile skips this
    // holder.
    if (model != nullptr) std::exchange(model, nullptr)->Release();
    std::erase(g_holders, this);
    if (g_holders.empty()) StartAfresh();
}

void CFieldMap::Release() {
    if (--references == 0) delete this;
}

CFieldMap* FindFieldMapByModelPath(const char* path) {
    if (path == nullptr) return nullptr;
    for (CFieldMap* holder : g_holders) {
        if (holder->model == nullptr || holder->model->object == nullptr) continue;
        if (strcasecmp(holder->model->object->source_path.c_str(), path) == 0) return holder;
    }
    return nullptr;
}

CModel* CFieldMap::Load(const char* path, CXFileExtend* extend, void* setup_data,
                        const gpu::Matrix* placement, bool force_duplicate, std::uint32_t options) {
    FieldLoadRecord record;
    record.extend = extend;
    record.setup_data = setup_data;
    // Searched before the new model is in place, or the search could find this very holder and
    // skip the merge. A reload of its own path does count as found.
    CFieldMap* other = FindFieldMapByModelPath(path);
    if (model != nullptr) std::exchange(model, nullptr)->Release();
    model = new CModel;
    if (gpu::Failed(model->Load(path, &record, placement, force_duplicate, options))) {
        std::exchange(model, nullptr)->Release();
        return nullptr;
    }
    if (other != nullptr) return model;

    g_state.options |= record.options | kFieldMapBaseOptions;
    if (record.water_count != 0) {
        const auto n = static_cast<float>(record.water_count);
        // y is the lowest surface height met, not a sum.
        const gpu::Vector3 point{record.water_sum.x / n, record.water_sum.y,
                                 record.water_sum.z / n};
        const gpu::Vector3 normal = gpu::Vec3Normalize(record.water_normal);
        // A zero normal means no water yet. Each later map with water weighs half, so after three
        // the shares are 1/4, 1/4 and 1/2.
        if (gpu::Vec3Dot(g_state.water_normal, g_state.water_normal) > 0) {
            g_state.water_point = (g_state.water_point + point) * 0.5f;
            g_state.water_normal = (g_state.water_normal + normal) * 0.5f;
        } else {
            g_state.water_point = point;
            g_state.water_normal = normal;
        }
        const gpu::Vector3& p = g_state.water_point;
        const gpu::Vector3& m = g_state.water_normal;
        // A point (0, 5, 0) with normal (0, 1, 0) gives the plane (0, 1, 0, -5), which is zero at
        // the point.
        g_state.water_plane = {m.x, m.y, m.z, -gpu::Vec3Dot(p, m)};
    }
    return model;
}
