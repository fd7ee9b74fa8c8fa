// What the scripts do to the valets: their records, levels and experience,
// the active set, youkon, youriki and ranks, and the shortcut slots. Each
// setter marks its section changed. The names are the ones scripts call;
// the valet rules themselves live in valet_records.h.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vessik::data {

// The valet's stored hit points (none: the largest double) are at least 1;
// false for id 0.
bool _BTL_IsValetAlive(std::int32_t id);
bool BTL_IsValetExist(std::int32_t id);
bool BTL_IsValetActive(std::int32_t id);
std::int32_t BTL_GetValetCount();
// 0 for id 0 or an unknown valet.
std::int32_t BTL_GetValetLevel(std::int32_t id);
std::int32_t BTL_GetValetExp(std::int32_t id);
// The signed byte 33 of the id's btUnit record when its kind is 1; else 0.
std::int32_t BTL_GetValetMinLevel(std::int32_t id);
// max(threshold(L + 1) - threshold(L), 0) for the valet's level L (1 for
// an unknown valet); 0 when either threshold lies beyond the table.
std::int32_t BTL_GetTenderExp(std::int32_t id);
// Outside a battle, for an owned valet: adds or removes it in "avalet",
// true. An id that is no owned valet leaves "avalet" (when not 0): false.
// While a battle runs: false, no change.
bool BTL_SetValetActive(std::int32_t id, bool active);
// The change codes of the level rules within the valet level limit, 0 for
// id 0 or an unknown valet; each notes the valet's peak afterwards.
std::int32_t BTL_SetValetLevel(std::int32_t id, std::int32_t level);
std::int32_t BTL_SetValetExp(std::int32_t id, std::int32_t exp);
std::int32_t BTL_AddValetExp(std::int32_t id, std::int32_t delta);
// build_up_valet at the prices of the level price table; its change code,
// then the peak is noted.
std::int32_t BTL_BuildUpValet(std::int32_t id, std::int32_t n);
// The data side of the scripts' "BTL_AddValet": id 0 gives (0, false), an
// owned valet (id, false); else the valet is made from its master record:
// (id, true), or (0, false) without one.
std::pair<std::int32_t, bool> BTL_AddValet(std::int32_t id);
// Removes the valet from "avalet", the status record and "dvalet"; false
// for id 0.
bool BTL_EraseValet(std::int32_t id);
void BTL_ResetActiveValets();

// The party's youkon pool ("ivalue" 4) within configuration integer 185.
std::int32_t BTL_GetYoukon();
std::int32_t BTL_GetYoukonLimit();
std::int32_t BTL_SetYoukon(std::int32_t value);
std::int32_t BTL_AddYoukon(std::int32_t amount);
// Youkon value `index` (0 to 3) becomes `value` within its limit; new minus
// old. An unknown valet or another index: 0, no change.
std::int32_t BTL_SetValetYoukon(std::int32_t id, std::int32_t index, std::int32_t value);
// What BTL_SetValetYoukon would cost: the gain times configuration integer
// 187, never negative; nothing changes.
std::int32_t BTL_ComputeSetYoukonCost(std::int32_t id, std::int32_t index, std::int32_t value);

// Youriki values and ranks, kept for any valet id (id 0: none).
std::int32_t BTL_GetValetYouriki(std::int32_t id);
std::int32_t BTL_GetValetYourikiRank(std::int32_t id);
std::int32_t BTL_AddValetYouriki(std::int32_t id, std::int32_t amount);
std::int32_t BTL_AddValetYourikiRank(std::int32_t id, std::int32_t n);
// True for id 0; else whether the id's btUnit record exists without the
// companion bit (byte 73 bit 2).
bool _BTL_IsActiveYouriki(std::int32_t id);
// Whether some owned valet of a non-zero id reached the valet level limit.
bool BTL_CheckYouriki();
// The skill of the first youriki learn entry of that rank in the id's
// btMaster record; 0 for id 0, ranks outside 1 to 15 or none.
std::int32_t BTL_GetValetYourikiRankSkill(std::int32_t id, std::int32_t rank);

// Writes shortcut `slot` (0 to 9) in mode 0 or 10 from an id by its class
// (0 empties; a master id; class 0 ids; classes 0x10, 0x12, 0x14 with
// `value`); false for another mode, slot or id.
bool _BTL_SetShortcut(std::int32_t mode, std::int32_t slot, std::int32_t id, std::int32_t value);

}  // namespace vessik::data
