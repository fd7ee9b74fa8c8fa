// Opening the camp as one facility: from a script ("_DAT_Camp") or from a
// dungeon floor (the battle driver's shortcut opening).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camp/facilities/facilitator.h"

namespace vessik::core {
class core_t;
}

namespace vessik::camp {

// The camp proper: a script's (k = 0: opened by the script, the scenario
// running beneath) or a floor's (k = 1). Turns the menus' blurred frame
// backdrop on.
std::shared_ptr<camp_t> make_camp(std::int32_t k);

// A shop of the kind (0 sells and buys, 2 exchanges) over ware ids: shop
// table ids (high byte 0: "btShop" for kind 0, "btExchange" for kinds 1 and
// 2), negative ids (kind 0 only: the storage-expansion limit and its ware)
// and ware ids. Unknown wares are dropped; the wares end in ascending id
// order, each once.
std::shared_ptr<shop_t> make_shop(std::int32_t shop_kind, const std::vector<std::int32_t>& ids);

// Opens the barn with its background picture (none for nullopt).
bool open_barn(std::optional<std::string> name);

// What "_DAT_Camp" opens: 1 the camp proper, 2 a shop, 3 a refinery, 4 a
// storage, 5 a delivery counter, 6 an exchange shop, 7 a barn; any other
// kind opens nothing and answers false.
bool open_facility(std::int32_t kind, const std::vector<std::int32_t>& ware_ids,
                   std::optional<std::string> barn_name);

// The battle driver's opening with the battle's interface: kind 1 the camp
// proper, kind 10 the shortcut list at row parameter; another kind buzzes.
// The running camp's core, or empty.
std::weak_ptr<core::core_t> make_shortcut_facility(std::shared_ptr<io_t> io, std::int32_t kind,
                                                   std::int32_t parameter);

}  // namespace vessik::camp
