// The floor's stage through the battle's 3D part.
#include <string>

#include "battle/system.h"

namespace vessik::battle {

bool system_t::load_stage_field(const basic_string_t<char>& name, std::int32_t ver, bool flag) {
    // The loader keeps its own reference to the name.
    const basic_string_t<char> stage_name = name;
    stratum::implement_t* layout = floor_holder_.layout();
    scene_3d_.load_field([layout, stage_name, ver, flag, this](
                             core::scene_record_t& scene, core::scene_field_t& field,
                             std::vector<gpu::Ref<CModel>>& models) {
        (void)scene;
        (void)field;
        (void)models;
        (void)stage_name;
        (void)ver;
        (void)flag;
        // Stand-in until the stage load exists: the field stays empty.
        return layout != nullptr && seed.size() == 4 && false;
    });
    stratum::implement_t* current = floor_holder_.layout();
    scene_3d_.base_phase() = current != nullptr && (current->stage().stage_flags & 1) != 0 ? 5 : 1;
    std::uint32_t& version = render::shared_view_record().version;
    if (++version == 0) version = 1;
    return true;
}

}  // namespace vessik::battle
