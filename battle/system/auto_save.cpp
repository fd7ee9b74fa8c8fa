/*
 * Decides whether the battle may be saved and passes the request to the save services, sharing a
 * pending flag and a location text between calls. A call that may not write now only raises the
 * flag, which stays up until a writing call or clear_save_pending lowers it. Both kinds of save
 * read the location text, so it has to be filled through the reference from location_text
 * beforehand.
 */
#include "battle/system/auto_save.h"

#include "battle/system/floor_queries.h"
#include "battle/system/save_services.h"
#include "battle/system/system.h"
#include "data/records/text_table.h"
#include "data/save/script_vars.h"

namespace vessik::battle {
namespace {

constexpr std::int32_t kInterruptCaptionText = 100;  // format of the floor's long name
constexpr std::int32_t kInterruptDefaultText = 19;
constexpr std::uint32_t kFloorIdVariable = 7;

bool g_save_pending = false;
std::string g_location_text;

}  // namespace

void auto_save(bool write, bool snapshot, bool with_caption) {
    if (!write) {
        g_save_pending = true;
        return;
    }
    save_services_i& saves = save_services();
    const bool allowed_outside = saves.saving_allowed_outside_battle();
    const system_t* battle = current_system();
    // Without a battle the outside permission decides; with one only save_disabled does, so a
    // battle can be saved even when allowed_outside is false.
    if ((allowed_outside && battle == nullptr) || (battle != nullptr && !battle->save_disabled)) {
        if (allowed_outside && battle != nullptr && with_caption) {
            saves.save_game("*", g_location_text.c_str(), /*write_now=*/false,
                            /*overwrite_allowed=*/true, /*interrupt=*/false);
        } else {
            saves.save_game(nullptr, nullptr, /*write_now=*/false, /*overwrite_allowed=*/true,
                            /*interrupt=*/false);
        }
        if (snapshot) saves.request_snapshot_for_save();
    }
    // Reached after a refused save too, so a refused request is dropped rather than left pending.
    g_save_pending = false;
}

void interrupt_save() {
    const system_t* battle = current_system();
    if (battle == nullptr || battle->save_disabled) return;
    const std::string name = _BTL_GetFloorNameEx(data::ivalue_at(kFloorIdVariable));
    std::string caption;
    if (!name.empty()) {
        caption = format_text(data::text_table().get(0, kInterruptCaptionText).c_str(), name, 0);
    }
    // Covers both an empty floor name and a format that yields no text.
    if (caption.empty()) caption = data::text_table().get(0, kInterruptDefaultText).c_str();
    save_services().save_game(caption.c_str(), g_location_text.c_str(), /*write_now=*/true,
                              /*overwrite_allowed=*/true, /*interrupt=*/true);
}

bool save_pending() {
    return g_save_pending;
}

void clear_save_pending() {
    g_save_pending = false;
}

std::string& location_text() {
    return g_location_text;
}

void reset_saves_for_testing() {
    g_save_pending = false;
    g_location_text.clear();
}

}  // namespace vessik::battle
