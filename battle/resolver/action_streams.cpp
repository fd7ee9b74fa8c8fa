// The actions' streams of the dungeon record.
#include "battle/resolver/action_streams.h"

#include "data/rules/random_picks.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {

// The reference leads into the record itself, so draws made through it advance the state that gets
// saved. A caller that copied the engine would leave the saved stream where it was.
Xorshift::xorshift_t<32>& action_stream(std::size_t n) {
    return data::dungeon_instance().change().stream(n);
}

Xorshift::xorshift_t<32>& hit_stream(std::int32_t selector) {
    return action_stream(selector != 0 ? kSecondHitStream : kFirstHitStream);
}

bool chance(double p) {
    if (p <= 0.0) return false;
    return Xorshift::chance(action_stream(kChanceStream), p);
}

}  // namespace vessik::battle::logic
