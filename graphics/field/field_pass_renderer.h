// The field pass renderer: one pass of a field (mirrored, under-water or
// main) drawn as a fixed order of render groups over every loaded model,
// each group with its own render states, with the owner's object phase
// callback called between the groups so that figures, effects and markers
// land at the right place in that order. Main thread only.
#pragma once

#include <array>
#include <cstdint>

class CFieldMap;

// Pass masks of the group draws: which subset flag bits take part.
inline constexpr std::uint32_t kPassOrdinary = 0x1;
inline constexpr std::uint32_t kPassStencilTested = 0x2;
inline constexpr std::uint32_t kPassStencilWriting = 0x4;
inline constexpr std::uint32_t kPassFading = 0x8;
inline constexpr std::uint32_t kPassOrdinaryAndFading = kPassOrdinary | kPassFading;

// Bits of the pass word (`FieldRenderState::pass_flags`).
inline constexpr std::uint32_t kFieldPassMirrored = 0x20;
inline constexpr std::uint32_t kFieldPassUnder = 0x04000000;
inline constexpr std::uint32_t kFieldPassShadowMap = 0x10000000;
inline constexpr std::uint32_t kFieldPassShadowReceive = 0x20000000;

// The object phases, in drawing order; 15 comes from the scene frame after
// the glare composite.
enum FieldPhase : int {
    kPhaseStart = 32,
    kPhaseOpaque = 1,
    kPhaseGroup5 = 5,
    kPhaseSorted8 = 8,
    kPhaseAdditive12 = 12,
    kPhaseMultiply6 = 6,
    kPhaseDarken14 = 14,
    kPhaseSorted9 = 9,
    kPhaseSorted10 = 10,
    kPhaseAdditive13 = 13,
    kPhaseSorted11 = 11,
    kPhaseOverlay = 15,
};

// Called with the phase, the pass word and the map (null for phase 15);
// 0 stops the pass.
using FieldPhaseCallback = int (*)(int phase, std::uint32_t pass_flags, CFieldMap* map);

inline constexpr std::int32_t kAllLevels = 0x7FFFFFFF;

// 1 when every phase ran, 0 when the callback stopped the pass (the states
// are left as they were at that moment).
int FieldPassRenderer(CFieldMap* map);

// One group of every drawn model; kAllLevels draws levels 0 to the group's
// highest, each level across all models before the next.
int DrawModelGroup(std::int32_t group, std::int32_t level, std::uint32_t mask, CFieldMap* map);
// The same subsets, drawn far to near in view space.
int DrawModelGroupSorted(std::int32_t group, std::int32_t level, std::uint32_t mask,
                         CFieldMap* map);

// The highest level of the group over every loaded model; -1 when none
// uses it (also for a group outside 0..31).
std::int32_t GroupMaxLevel(std::int32_t group);
// Tells the table that a model came or went or a subset's group or level
// changed: it is made again from every model when next read, unless frozen.
void UpdateGroupMaxLevels();
// While true the table keeps its values.
bool& group_max_levels_frozen();
