// The resolver's small records and the registry lookup of the store.
#include "data/records/resolver_records.h"

#include <gtest/gtest.h>

#include <unordered_map>

#include "data/save/data_store.h"

namespace {

using namespace vessik::data;

// Writes to the resolver's small records more than once and expects the latest values to replace
// the earlier ones. The second test looks up 64-bit keys in a registry map and writes through the
// pointer it gets back.
TEST(ResolverRecordsTest, NotedPairsAndStoredPairsKeepTheLatest) {
    last_value_record_t record;
    note_last_value(record, 3, 4);
    note_last_value(record, -1, 9);
    EXPECT_EQ(record.first, -1);
    EXPECT_EQ(record.second, 9);
    EXPECT_TRUE(record.set);
    // Both calls count, although only the second one's values remain.
    EXPECT_EQ(record.calls, 2);

    pair_value_map_t pairs;
    set_pair_value(pairs, 7, 1, 2);
    set_pair_value(pairs, 7, 5, 6);
    set_pair_value(pairs, -7, 0, 0);
    EXPECT_EQ(pairs, (pair_value_map_t{{-7, {0, 0}}, {7, {5, 6}}}));

    field_record_t field;
    set_record_field(field, INT32_MIN);
    EXPECT_EQ(field.field, INT32_MIN);
}

TEST(ResolverRecordsTest, RegistryFindGivesTheStoredValueOrNull) {
    std::unordered_map<std::uint64_t, int> registry = {{0x100000001u, 4}};
    int* found = registry_find(registry, std::uint64_t{0x100000001u});
    ASSERT_NE(found, nullptr);
    *found = 5;
    // The pointer leads into the map, not to a copy.
    EXPECT_EQ(registry.at(0x100000001u), 5);
    // Key 1 equals the low 32 bits of the stored key, so a lookup that cut keys short would
    // wrongly find it.
    EXPECT_EQ(registry_find(registry, std::uint64_t{1}), nullptr);
}

}  // namespace
