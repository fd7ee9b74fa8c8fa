// The facility the battle driver opens.
#include "camp/facilities/battle_facility.h"

#include "camp/facilities/opening.h"
#include "camp/io/open_io.h"

namespace vessik::camp {
namespace {

// The driver's kinds are the opening's: 1 the camp proper, 10 the shortcut
// list with the slot as its row; the opening buzzes any other kind.
static_assert(battle::camp_facility_kind_menu == 1);
static_assert(battle::camp_facility_kind_shortcut == 10);

class battle_facility_t final : public battle::camp_facility_i {
public:
    std::weak_ptr<const void> make_facility(std::shared_ptr<data::io_t> io, int kind,
                                            int param) override {
        return make_shortcut_facility(io_or_camp(std::move(io)), kind, param);
    }
};

}  // namespace

battle::camp_facility_i& battle_facility_service() {
    static battle_facility_t service;
    return service;
}

}  // namespace vessik::camp
