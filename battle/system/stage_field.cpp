// The floor's stage through the battle's 3D part.
#include <string>

#include "battle/system/system.h"
#include "dungeon/floor_stage.h"
#include "graphics/field/field_map.h"

namespace vessik::battle {

bool system_t::load_stage_field(const basic_string_t<char>& name, std::int32_t ver, bool flag) {
    // The loader keeps the system, its own reference to the name, the
    // version and the flag. The flag is the script's and is handed through;
    // the stage load has no use for it.
    const basic_string_t<char> stage_name = name;
    static_cast<void>(flag);
    scene_3d_.load_field([this, stage_name, ver](core::scene_record_t& scene,
                                                 core::scene_field_t& field,
                                                 std::vector<gpu::Ref<CModel>>& models) {
        stratum::implement_t* layout = floor_holder_.layout();
        if (layout == nullptr) return false;
        const stratum::field_work_t work{scene.loaded, *field.map, models};
        return layout->load_stage(work, seed, ver, stage_name.c_str());
    });
    stratum::implement_t* current = floor_holder_.layout();
    scene_3d_.base_phase() = current != nullptr && (current->stage().stage_flags & 1) != 0 ? 5 : 1;
    std::uint32_t& version = render::shared_view_record().version;
    if (++version == 0) version = 1;
    return true;
}

}  // namespace vessik::battle
