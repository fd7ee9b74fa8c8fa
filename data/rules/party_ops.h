// What the scripts do to the party: the present player characters and the
// active one, the player's level record and status, the outcome of the
// latest battle, and the debug set-ups. Each setter marks its section
// changed so that the next save encodes it again. The names are the ones
// scripts call.
#pragma once

#include <cstdint>

namespace vessik::data {

// Player characters ("exist", "ivalue" 0). Id 0 is never a player.
bool BTL_IsExistPlayer(std::int32_t id);
bool BTL_EnterPlayer(std::int32_t id);
bool BTL_LeavePlayer(std::int32_t id);
// "ivalue" 0, 0 while the vector is shorter.
std::int32_t BTL_GetActivePlayer();
// The running battle switches (false when it refuses); without one "ivalue"
// 0 takes the id. False for 0.
bool _BTL_SetActivePlayer(std::int32_t id);
// The present player after (before) the active one in id order, wrapping,
// becomes active; its id, or 0 when it is the active one already, none is
// present or the switch fails.
std::int32_t BTL_NextActivePlayer();
std::int32_t BTL_PrevActivePlayer();
// Makes a present player active when the active one is not (false and
// "ivalue" 0 = 0 when none is present), then places it in a running battle:
// coordinates of 0x80000000 stay none, others shift by 2. False without a
// battle or when the battle's set-up fails.
bool _BTL_SetPlayer(std::int32_t x, std::int32_t z, std::int32_t direction, bool flag);

// The "pc" level record.
std::int32_t BTL_GetPlayerLevel();
std::int32_t BTL_GetPlayerBestLevel();
std::int32_t BTL_GetPlayerExp();
// Sets the level within configuration integer 6 (default 100); the change
// code (2 new best, 1 up, -1 down, 0 none).
std::int32_t BTL_SetPlayerLevel(std::int32_t level);
// Experience max(value, 0), the level the table gives it; the change code.
std::int32_t BTL_SetPlayerExp(std::int32_t exp);

// Status hit points (negative as 0) at least 1; false without a record.
bool BTL_IsPlayerAlive();
// m > 0 with a status record: MP = m + min(max("ivalue" 14, 0), max(old MP,
// 0)). A running battle then refreshes its display.
void BTL_OnChangeMP(std::int32_t m);
// Notes the peaks in "bexp", drops temporary valets and the status record,
// then sets every level to 1 (`reset_levels`) or back to its peak; empties
// "avalet". True.
bool _BTL_ResetStatus(bool reset_levels);
// Identifies every bag item, unseals equipment and frees the equipment of
// players no longer present; empties the expedition's identification map.
// True.
bool BTL_ResetItem();

// Debug set-ups: the player's level (experience at the level's threshold),
// hit points as a share of the maximum, MP and the two status values; the
// first also sets every valet's level and hit points. The second takes the
// float value as an integer.
void _BTL_TestStatus(std::int32_t level, double hp_share, std::int32_t mp, float single,
                     std::int32_t second, std::int32_t valet_level, double valet_hp_share);
void _BTL_TestStatus2(std::int32_t level, double hp_share, std::int32_t mp, std::int32_t single,
                      std::int32_t second);

// The latest battle outcome ("result"): the getters answer 0 while a battle
// runs without a result, else the stored field.
std::int32_t BTL_GetLatestResult();
std::int32_t BTL_GetLatestValue();
std::int32_t BTL_GetLatestFlags();
// 0 stores -1 (no result). True.
bool BTL_SetLatestResult(std::int32_t result);
bool BTL_SetLatestValue(std::int32_t value);
bool BTL_SetLatestFlags(std::int32_t flags);
// Without a result: whether a running battle has a living boss; with one:
// the stored boss byte.
bool BTL_IsBossAlive();
// Bit 9 of the result flags.
bool BTL_IsSacrifice();
// Unless the last battle was a sacrifice, the bag loses every item whose
// master is lost on defeat (byte 69 bit 0), equipped equipment only with
// `all`, and the item selection is cleared. After a sacrifice nothing
// changes.
void DAT_LostItem(bool all);

// A running battle with its floor copies the floor's value into the
// expedition record and takes its floor start-up steps.
void BTL_OnInitializedFloor();

}  // namespace vessik::data
