// The effect dispatcher and its table of rows.
#include "effect/engine/effect_dispatcher.h"

#include <algorithm>

#include "effect/table/effect_rows.h"
#include "effect/toolkit/smoke_test.h"

namespace {

// Numbers whose own row is the placeholder smoke.
constexpr std::int32_t kSmokeNumbers[] = {106, 108, 109};

// The rows by number, joined from the lists of wired rows on first use; the
// rest stay null and build the placeholder.
const std::array<EffectRow, kLastEffectId + 1>& Rows() {
    // The lambda runs once, on the first call, and later calls return the same finished array.
    // With kLastEffectId + 1 slots, a number is its own index and slot 0 stays null.
    static const std::array<EffectRow, kLastEffectId + 1> rows = [] {
        std::array<EffectRow, kLastEffectId + 1> table{};
        for (const std::span<const EffectRowEntry> list :
             {EffectRows1To150(), EffectRows151To300(), EffectRows301To450(), EffectRows451To600(),
              EffectRows601To729()}) {
            // The lists may come in any order, but each id must lie in 0 to 729, as nothing checks
            // it here; if a number is listed twice, the later entry wins.
            for (const EffectRowEntry& entry : list)
                table[static_cast<std::size_t>(entry.id)] = entry.row;
        }
        return table;
    }();
    return rows;
}

}  // namespace

EffectRow FindEffectRow(std::int32_t id) {
    if (id < 1 || id > kLastEffectId) return nullptr;
    // Tested before the table is read, so a row wired for 106, 108 or 109 would have no effect.
    if (std::ranges::find(kSmokeNumbers, id) != std::end(kSmokeNumbers)) return nullptr;
    return Rows()[static_cast<std::size_t>(id)];
}

CEffect* CreateEffectById(const EffectRequest& request) {
    // Only a missing row leads to the smoke. A row that returns null has still handled the
    // request, and its null goes to the caller.
    if (const EffectRow row = FindEffectRow(request.id)) return row(request);
    SpawnSmokeTest(request.position.data(), request.scale);
    return nullptr;
}

EffectRequest MakeEffectRequest(std::int32_t id, const float* position, float scale,
                                const float* secondPoint) {
    EffectRequest request;
    request.id = id;
    std::copy_n(position, 3, request.position.begin());
    // Without a second point the request keeps the zeros it was built with.
    if (secondPoint != nullptr) std::copy_n(secondPoint, 3, request.secondPoint.begin());
    request.scale = scale;
    return request;
}

CEffect* StartEffect(std::int32_t id, const float* position, float scale,
                     const float* secondPoint) {
    return CreateEffectById(MakeEffectRequest(id, position, scale, secondPoint));
}

CEffect* StartEffectAt(std::int32_t id, const float* position) {
    return StartEffect(id, position, 1.0f);
}

CEffect* StartEffectScaled(std::int32_t id, const float* position, float scale,
                           const float* secondPoint) {
    return StartEffect(id, position, scale, secondPoint);
}
