// The facility openers.
#include "camp/facilities/opening.h"

#include <algorithm>
#include <cstring>

#include "app/shell_sound.h"
#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "data/records/master_tables.h"
#include "ui/menu_widget.h"

namespace vessik::camp {
namespace {

// The storage-expansion ware, which a shop lists for a negative id.
constexpr std::int32_t kExpansionWare = 0x080200FF;

// Appends the non-zero wares of every record of the shop table with the id.
template <class Table>
void append_table_wares(Table& table, std::int32_t id, std::vector<info::unitinf_t>& wares) {
    // Several records may share an id, and each is read in full: a zero slot is skipped, not taken
    // as the end. Wares without a unit record are dropped silently, and repeats stay in until
    // make_shop() removes them.
    for (const auto record : table.equal_range(id))
        for (std::uint32_t i = 0; i < 4; ++i)
            if (const std::uint32_t ware = record.ware(i); ware != 0)
                if (const info::unitinf_t found =
                        info::find_unitinf(static_cast<std::int32_t>(ware)))
                    wares.push_back(found);
}

}  // namespace

// Only 0 gives a camp that reports to a script and runs the scenario; make_shortcut_facility()
// passes 1 to get one that does neither.
std::shared_ptr<camp_t> make_camp(std::int32_t k) {
    auto camp = std::make_shared<camp_t>(/*opened_by_script=*/k == 0, /*runs_scenario=*/k == 0);
    widget::menu::options().frame_style = true;
    return camp;
}

std::shared_ptr<shop_t> make_shop(std::int32_t shop_kind, const std::vector<std::int32_t>& ids) {
    auto shop = std::make_shared<shop_t>(shop_kind);
    for (const std::int32_t id : ids) {
        // The top byte sorts the ids: 0 is a table id, 0xFF a small negative number, anything else
        // a ware's own id. For example, -20 is 0xFFFFFFEC and so lands in the 0xFF branch.
        const auto high = static_cast<std::uint32_t>(id) >> 24;
        if (high == 0) {
            if (shop_kind == 0)
                append_table_wares(info::shop_table(), id, shop->wares);
            else if (shop_kind == 1 || shop_kind == 2)
                append_table_wares(info::exchange_table(), id, shop->wares);
        } else if (high == 0xFF) {
            if (shop_kind != 0) continue;
            // The largest magnitude wins, so ids -20 and -50 leave a limit of 50. This runs before
            // the check below, so later negative ids still raise the limit without listing the
            // ware twice.
            shop->expansion_limit = std::max(
                shop->expansion_limit, static_cast<std::uint32_t>(-static_cast<std::int64_t>(id)));
            if (shop->expansion_ware) continue;
            if (const info::unitinf_t record = info::find_unitinf(kExpansionWare)) {
                shop->expansion_ware =
                    std::make_shared<std::array<std::uint8_t, info::unitinf_t::kRecordSize>>();
                std::memcpy(shop->expansion_ware->data(), record.bytes(),
                            info::unitinf_t::kRecordSize);
                // The entry is built on the copy's bytes, which the shop keeps alive through
                // expansion_ware.
                shop->wares.emplace_back(shop->expansion_ware->data());
            }
        } else if (const info::unitinf_t found = info::find_unitinf(id)) {
            shop->wares.push_back(found);
        }
    }
    // The table is sorted by id, so its order is the ids' order; the
    // expansion ware's copy stands outside the table and takes its id's place.
    auto& wares = shop->wares;
    std::stable_sort(
        wares.begin(), wares.end(),
        [](const info::unitinf_t& a, const info::unitinf_t& b) { return a.id() < b.id(); });
    // unique drops only neighbouring repeats, so the sort has to come first: wares 5, 3, 5 become
    // 3, 5, 5 and then 3, 5.
    wares.erase(std::unique(wares.begin(), wares.end()), wares.end());
    return shop;
}

bool open_barn(std::optional<std::string> name) {
    return open_camp(std::make_shared<barn_t>(name.value_or(std::string())));
}

// ware_ids matters only to kinds 2 and 6, barn_name only to 7. An unknown kind returns false
// without a sound.
bool open_facility(std::int32_t kind, const std::vector<std::int32_t>& ware_ids,
                   std::optional<std::string> barn_name) {
    switch (kind) {
        case 1:
            return open_camp(make_camp(0));
        case 2:
            return open_camp(make_shop(0, ware_ids));
        case 3:
            return open_camp(std::make_shared<refinery_t>());
        case 4:
            return open_camp(std::make_shared<storage_t>());
        case 5:
            return open_camp(std::make_shared<delivery_t>());
        case 6:
            return open_camp(make_shop(2, ware_ids));
        case 7:
            return open_barn(std::move(barn_name));
        default:
            return false;
    }
}

std::weak_ptr<core::core_t> make_shortcut_facility(std::shared_ptr<io_t> io, std::int32_t kind,
                                                   std::int32_t parameter) {
    std::shared_ptr<facilitator_t> facility;
    if (kind == 1)
        facility = make_camp(1);
    else if (kind == 10)
        facility = std::make_shared<shortcut_t>(parameter);
    // Tested before the process starts, so an unknown kind buzzes and opens nothing.
    if (!facility) {
        app::shell_sound().play_system_sound("se003");
        return {};
    }
    start_camp_process(std::move(io), std::move(facility));
    // Asked only after the start above. The caller gets a weak reference, empty when no system is
    // running, which looks the same as an unknown kind.
    if (system_t* system = running_system()) return system->weak_self();
    return {};
}

}  // namespace vessik::camp
