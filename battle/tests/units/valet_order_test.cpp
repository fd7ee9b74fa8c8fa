// Companions in the listener map: the walk (order, counter, erasing only in
// the outermost walk) and registration (unique keys kept in order).
#include "battle/units/valet_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "battle/tests/unit_double.h"
#include "battle/units/listener_walk.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
using battle::listener_key_t;

// The btUnit record bytes of a test companion (the id at offset 0); a base
// so that they are filled before the unit copies its record view.
struct record_bytes_t {
    // Writes the id in the machine's byte order over the first four bytes; all other bytes of the
    // record stay zero.
    explicit record_bytes_t(std::int32_t companion_id) {
        std::memcpy(bytes.data(), &companion_id, sizeof companion_id);
    }
    std::array<std::uint8_t, 128> bytes{};
};

// Base classes are built in the order they are listed, so the bytes have to come before the unit
// double. With the two swapped, the record would be read from an array not yet filled.
class test_valet_t final : private record_bytes_t,
                           public battle_test::npc_double_t<unit::ordered_unit_t> {
public:
    // The key and HP are set once the bases exist. The record points into the companion's own
    // bytes, so a copied companion would still refer to the original's; the tests share one object
    // through shared_ptr instead.
    test_valet_t(std::uint32_t id, std::int32_t companion_id, listener_key_t key, double hp)
        : record_bytes_t(companion_id), npc_double_t(args_for(id, bytes)) {
        order_key = key;
        raw_hp = hp;
    }

private:
    static unit::unit_args_t args_for(std::uint32_t id,
                                      const std::array<std::uint8_t, 128>& bytes) {
        unit::unit_args_t args;
        args.id = id;
        args.record = info::unitinf_t(bytes.data());
        return args;
    }
};

// The maps hold weak pointers, so a test must keep its own shared_ptr for as long as a companion
// is to count as alive.
struct maps_t {
    battle::listener_map_t listeners;
    std::map<std::uint32_t, listener_key_t> listener_keys;
    std::map<std::uint32_t, std::weak_ptr<unit::object_t>> by_object_id;
    std::map<std::int32_t, std::weak_ptr<unit::object_t>> by_unit_id;
    // The bundle refers to the maps of this object, so changes made through it show here, and it
    // must not outlive the object.
    battle::order_maps_t refs() { return {listeners, listener_keys, by_object_id, by_unit_id}; }
    // Reads the keys without locking the weak pointers, so expired entries are listed too. That
    // lets a test tell an erased entry from one that has merely expired.
    std::vector<listener_key_t> keys() const {
        std::vector<listener_key_t> out;
        for (const auto& [key, weak] : listeners.entries) out.push_back(key);
        return out;
    }
};

// The low byte of the object id doubles as the btUnit id, so 0x20000005 is made from unit 5.
std::shared_ptr<test_valet_t> valet(std::uint32_t id, listener_key_t key, double hp = 10.0) {
    return std::make_shared<test_valet_t>(id, static_cast<std::int32_t>(id & 0xFF), key, hp);
}

// The group is compared before the number, so {2, true} comes after both entries of group false.
// As a signed number 0xFFFFFFF0 would be negative and would come before 9.
TEST(ListenerWalkTest, VisitsLiveEntriesInKeyOrderGroupFalseFirst) {
    maps_t maps;
    auto a = valet(1, {9, false});
    auto b = valet(2, {2, true});
    auto c = valet(3, {0xFFFFFFF0u, false});
    // Entries are put in directly and not through registration, so the result depends on the walk
    // alone.
    for (const auto& v : {a, b, c}) maps.listeners.entries.emplace(v->order_key, v);
    std::vector<std::uint32_t> seen;
    battle::event_broadcast(maps.listeners, [&](unit::object_t& o) { seen.push_back(o.id()); });
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 3, 2})) << "numbers compare unsigned";
    EXPECT_EQ(maps.listeners.walk_counter, 0);
}

TEST(ListenerWalkTest, AnExpiredCompanionSurvivesNestedWalksAndGoesWithTheNextOutermost) {
    maps_t maps;
    auto outer = valet(1, {1, false});
    auto dying = valet(2, {2, false});
    maps.listeners.entries.emplace(outer->order_key, outer);
    maps.listeners.entries.emplace(dying->order_key, dying);
    int visits = 0;
    battle::event_broadcast(maps.listeners, [&](unit::object_t& o) {
        ++visits;
        if (o.id() != 1) return;
        // Drops the last owner while the outer walk still stands on the first entry, leaving an
        // expired entry ahead of it. Erasing that entry from a nested walk could pull it from
        // under the outer one.
        dying.reset();
        for (int depth = 0; depth < 3; ++depth) {
            battle::event_broadcast(maps.listeners, [&](unit::object_t&) { ++visits; });
            EXPECT_EQ(maps.listeners.entries.size(), 2u) << "a nested walk erases nothing";
        }
        // The outer walk counts as 1, and each nested walk has taken its own count back. The
        // visits add up to 4: one from the outer walk and one from each of the three nested walks.
        EXPECT_EQ(maps.listeners.walk_counter, 1);
    });
    EXPECT_EQ(visits, 4) << "the expired companion is never visited";
    EXPECT_EQ(maps.keys(), (std::vector<listener_key_t>{{1, false}})) << "erased by the outer walk";
    EXPECT_EQ(maps.listeners.walk_counter, 0);
}

TEST(ListenerWalkTest, AStoppingWalkErasesBeforeTheStopAndRestoresTheCounter) {
    maps_t maps;
    auto gone_before = valet(1, {1, false});
    auto stop = valet(2, {2, false});
    auto gone_after = valet(3, {3, false});
    // The braced list holds copies of the shared pointers, but only until the loop ends, so the
    // resets below do release the last owners.
    for (const auto& v : {gone_before, stop, gone_after})
        maps.listeners.entries.emplace(v->order_key, v);
    gone_before.reset();
    gone_after.reset();
    maps.listeners.walk_counter = 0;
    // The visitor's true ends the walk at key 2. Key 1 had been passed and erased by then, whereas
    // key 3 was not reached and stays although it has expired.
    const bool found =
        battle::event_broadcast(maps.listeners, [](unit::object_t& o) { return o.id() == 2; });
    EXPECT_TRUE(found);
    EXPECT_EQ(maps.keys(), (std::vector<listener_key_t>{{2, false}, {3, false}}));
    EXPECT_EQ(maps.listeners.walk_counter, 0);
    stop.reset();
    // The visitor would return true at once, so the false answer proves that it was not called.
    // With no stop, the walk runs to the end and clears both entries.
    EXPECT_FALSE(battle::event_broadcast(maps.listeners, [](unit::object_t&) { return true; }))
        << "a map of expired entries visits nothing";
    EXPECT_TRUE(maps.listeners.entries.empty());
}

TEST(ListenerWalkTest, AVisitorMayDropTheLastOwnerOfTheVisitedCompanion) {
    maps_t maps;
    auto only = valet(1, {1, false});
    maps.listeners.entries.emplace(only->order_key, only);
    std::uint32_t id_after_drop = 0;
    battle::event_broadcast(maps.listeners, [&](unit::object_t& o) {
        // The walk holds its own lock on the companion during the visit, so the reference stays
        // valid after the test's pointer is gone. The object dies once that lock is released.
        only.reset();
        id_after_drop = o.id();  // still locked by the walk
    });
    EXPECT_EQ(id_after_drop, 1u);
    battle::event_broadcast(maps.listeners, [](unit::object_t&) {});
    EXPECT_TRUE(maps.listeners.entries.empty());
}

TEST(ListenerWalkTest, AVisitorMayEnterCompanionsAndRebuildTheMap) {
    maps_t maps;
    auto a = valet(1, {5, false});
    auto b = valet(2, {6, false});
    battle::register_valet_order(maps.refs(), a);
    battle::register_valet_order(maps.refs(), b);
    auto late = valet(3, {1, false});
    std::vector<std::uint32_t> seen;
    battle::event_broadcast(maps.listeners, [&](unit::object_t& o) {
        seen.push_back(o.id());
        if (o.id() == 1) {
            // The map still files this companion under {6, false}. Entering the next one notices
            // the mismatch and rebuilds the map under the present keys while the walk is in
            // progress.
            b->order_key = {4, false};  // out of order: the next entry forces a rebuild
            battle::add_valet_to_order(maps.refs(), late);
        }
    });
    // The walk was at {5, false}, and after the rebuild both other keys, 1 and 4, lie before it.
    // Neither companion is visited, and the walk ends normally.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1})) << "the walk goes on after the key it visited";
    EXPECT_EQ(maps.keys(), (std::vector<listener_key_t>{{1, false}, {4, false}, {5, false}}));
    EXPECT_EQ(maps.listeners.walk_counter, 0);
}

struct key_case_t {
    const char* name;
    bool one_at_a_time;                    // the last companion alone, else as a restored batch
    std::vector<listener_key_t> present;   // entered one at a time first
    std::vector<listener_key_t> batch;     // then restored together
    std::vector<listener_key_t> expected;  // the batch's keys afterwards, in batch order
};

class ValetKeyTest : public ::testing::TestWithParam<key_case_t> {};

TEST_P(ValetKeyTest, KeysStayUniqueAndInOrder) {
    const key_case_t& c = GetParam();
    maps_t maps;
    std::vector<std::shared_ptr<test_valet_t>> held;
    // Ids count up from here, so the low bytes give each companion its own btUnit id as well, and
    // no entry replaces another in the id maps.
    std::uint32_t id = 0x20000001;
    for (const auto& key : c.present) {
        held.push_back(valet(id++, key));
        battle::register_valet_order(maps.refs(), held.back());
    }
    std::vector<std::shared_ptr<unit::ordered_unit_t>> batch;
    for (const auto& key : c.batch) {
        held.push_back(valet(id++, key));
        batch.push_back(held.back());
    }
    // Single registration and batch restoring settle a taken key differently, so a case names its
    // path. The single path enters the first companion of the batch, and such cases list just one.
    if (c.one_at_a_time) {
        battle::register_valet_order(maps.refs(), batch.front());
    } else {
        battle::register_restored_valets(maps.refs(), batch);
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(batch[i]->order_key, c.expected[i]) << i;
        EXPECT_EQ(maps.listener_keys.at(batch[i]->id()), c.expected[i]) << i;
        EXPECT_EQ(maps.listeners.entries.at(c.expected[i]).lock(), batch[i]) << i;
    }
    // The held list contains the present companions and the batch, so an entry lost to a key clash
    // would make the map smaller than the list.
    EXPECT_EQ(maps.listeners.entries.size(), held.size()) << "nobody left out of the map";
    EXPECT_EQ(maps.listeners.walk_counter, 0);
}

// A single companion with a taken key goes after the greatest key of the whole map, even into the
// other group: {3, false} becomes {8, true} behind {7, true}. In a batch the number moves up
// instead, so the second {5, false} becomes {6, false}.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValetKeyTest,
    ::testing::Values(
        key_case_t{"one_taken_key_goes_after_the_greatest",
                   true,
                   {{3, false}, {7, true}},
                   {{3, false}},
                   {{8, true}}},
        key_case_t{"batch_into_empty_map",
                   false,
                   {},
                   {{5, false}, {5, false}, {2, true}},
                   {{5, false}, {6, false}, {2, true}}},
        key_case_t{"batch_zero_key_starts_after_zero", false, {}, {{0, false}}, {{1, false}}},
        key_case_t{"batch_default_key_after_its_twin",
                   false,
                   {{0xFFFFFFFEu, false}},
                   {{0xFFFFFFFEu, false}},
                   {{0xFFFFFFFFu, false}}},
        // Damaged saves: the key after (0xFFFFFFFF, true) wraps to (0, true),
        // which is taken; the companion takes the next free key.
        key_case_t{"one_wrapping_key_looks_on_for_a_free_one",
                   true,
                   {{0, true}, {1, true}, {0xFFFFFFFFu, true}},
                   {{1, true}},
                   {{2, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValetOrderTest, RegisteringTwiceInsertsOnceAndRefreshesTheRegistries) {
    maps_t maps;
    auto v = valet(0x20000005, {4, false});
    battle::register_valet_order(maps.refs(), v);
    // One registry is emptied and another given a wrong key, to show that a second registration
    // writes them again from the companion's own order key even though it is already in the map.
    maps.by_unit_id.clear();
    maps.listener_keys[v->id()] = {99, true};
    battle::register_valet_order(maps.refs(), v);
    EXPECT_EQ(maps.listeners.entries.size(), 1u);
    EXPECT_EQ(maps.listener_keys.at(v->id()), (listener_key_t{4, false}));
    EXPECT_EQ(maps.by_object_id.at(v->id()).lock(), v);
    EXPECT_EQ(maps.by_unit_id.at(5).lock(), v) << "by the btUnit id it was made from";
}

TEST(ValetOrderTest, NormaliseLeavesOrderedMapsAloneAndRebuildsOutOfOrderOnes) {
    maps_t maps;
    auto a = valet(1, {1, false});
    auto gone = valet(2, {2, false});
    auto b = valet(3, {3, false});
    auto c = valet(4, {5, false});
    for (const auto& v : {a, gone, b, c}) battle::register_valet_order(maps.refs(), v);
    gone.reset();
    battle::normalise_valet_order(maps.refs());
    EXPECT_EQ(maps.listeners.entries.size(), 4u) << "in order: expired entries stay";

    // The map still files this companion under key 1, so its own key no longer fits its place. The
    // rebuild sorts by the companions' keys: b keeps 3, a takes 5, and c, finding 5 taken, moves
    // to 6.
    a->order_key = {5, false};  // now after b and level with c
    battle::normalise_valet_order(maps.refs());
    EXPECT_EQ(maps.keys(), (std::vector<listener_key_t>{{3, false}, {5, false}, {6, false}}));
    EXPECT_EQ(maps.listeners.entries.at({3, false}).lock(), b);
    EXPECT_EQ(maps.listeners.entries.at({5, false}).lock(), a)
        << "the stable sort keeps a before c";
    EXPECT_EQ(c->order_key, (listener_key_t{6, false}));
    // A rebuild starts from the living companions, so the key registry loses the expired one
    // together with the map.
    EXPECT_EQ(maps.listener_keys.size(), 3u) << "the expired companion is not carried over";
}

}  // namespace
