/*
 * Tests how make_shop turns a facility kind and a list of ids into wares, and what a facility
 * leaves in the script variable Result when it is destroyed. SetUp writes small unit, shop and
 * exchange tables, and make_shop looks its ids up in them, so they must exist before a shop is
 * made. A positive id here names either a table entry or a ware itself, while a negative one asks
 * for the expansion ware.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "camp/facilities/opening.h"
#include "data/tests/data_test_support.h"
#include "script/script_variables.h"

namespace {

using data_test::Record;
using vessik::camp::make_shop;

constexpr std::int32_t kExpansion = 0x080200FF;

std::string Unit(std::int32_t id) {
    return Record(76).I32(0, id).I32(12, 6).bytes();
}

// The wares follow the id at offsets 4, 8, 12 and 16, so a 20-byte record has room for four of
// them at most.
std::string ShopRow(std::int32_t id, std::vector<std::int32_t> wares) {
    Record record(20);
    record.I32(0, id);
    for (std::size_t i = 0; i < wares.size(); ++i)
        record.I32(4 + 4 * static_cast<std::uint32_t>(i), wares[i]);
    return record.bytes();
}

class ShopWaresTest : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        WriteTable("btUnit", 76,
                   Unit(0x21000001) + Unit(0x21000002) + Unit(0x21000003) + Unit(kExpansion));
        // Shop entry 3 spans two records; 7 names a ware the units lack.
        WriteTable("btShop", 20,
                   ShopRow(3, {0x21000003, 0x21000001}) + ShopRow(3, {0x21000002}) +
                       ShopRow(7, {0x21000009, 0x21000002}));
        // Entry 3 is absent here and 1001 is absent from btShop, so the wares a case gets show
        // which table was read.
        WriteTable("btExchange", 20, ShopRow(1001, {0x21000002, 0x21000003}));
    }

    // Keeps the shop's own order, so comparing the result with a list checks the sorting and the
    // removal of duplicates as well as the contents.
    static std::vector<std::int32_t> Ids(const vessik::camp::shop_t& shop) {
        std::vector<std::int32_t> ids;
        for (const auto& ware : shop.wares) ids.push_back(ware.id());
        return ids;
    }
};

TEST_F(ShopWaresTest, WareListsFollowTheShopKindAndEndInIdOrderEachOnce) {
    struct case_t {
        const char* name;
        std::int32_t kind;
        std::vector<std::int32_t> ids;
        std::vector<std::int32_t> wares;
        std::uint32_t limit;
    };
    // The limit comes from the lowest negative id: -5 and -3 give 5, yet add the expansion ware
    // once. With kind 2 the same ids give no ware and a limit of 0.
    const std::vector<case_t> cases = {
        {"a shop entry listed twice gives its wares once",
         0,
         {3, 3},
         {0x21000001, 0x21000002, 0x21000003},
         0},
        {"negative ids give the largest limit and one expansion ware",
         0,
         {-5, -3},
         {kExpansion},
         5},
        {"an exchange takes no expansion", 2, {-5, -3}, {}, 0},
        {"an exchange reads the exchange table", 2, {1001}, {0x21000002, 0x21000003}, 0},
        {"an exchange skips shop-table ids it lacks", 2, {3}, {}, 0},
        {"plain ware ids, unknown ones dropped",
         0,
         {0x21000003, 0x21000009, 0x21000001},
         {0x21000001, 0x21000003},
         0},
        {"a shop entry's unknown ware is dropped", 0, {7}, {0x21000002}, 0},
        {"no ids, no wares", 0, {}, {}, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shop = make_shop(c.kind, c.ids);
        EXPECT_EQ(Ids(*shop), c.wares);
        EXPECT_EQ(shop->expansion_limit, c.limit);
        // The pointer must be set exactly when the case expects the expansion ware, and stay null
        // for the others.
        EXPECT_EQ(shop->expansion_ware != nullptr,
                  c.wares == std::vector<std::int32_t>{kExpansion});
        EXPECT_TRUE(shop->opened_by_script);
        EXPECT_FALSE(shop->runs_scenario);
    }
}

TEST_F(ShopWaresTest, TheExpansionWareIsAPrivateCopyOfItsRecord) {
    const auto shop = make_shop(0, {-2});
    ASSERT_EQ(shop->wares.size(), 1u);
    ASSERT_NE(shop->expansion_ware, nullptr);
    // The listed ware reads the very bytes that expansion_ware owns, and the next check shows that
    // it is not the unit table's record.
    EXPECT_EQ(shop->wares[0].bytes(), shop->expansion_ware->data());
    EXPECT_NE(shop->wares[0], info::find_unitinf(kExpansion));
    EXPECT_EQ(shop->wares[0].id(), kExpansion);
}

TEST_F(ShopWaresTest, FacilitiesReportTheirVisitInResultWhenTheyEnd) {
    struct case_t {
        const char* name;
        // A factory and not a finished facility, because the facility has to be built and
        // destroyed inside the loop, after Result got its starting value.
        std::function<std::shared_ptr<vessik::camp::facilitator_t>()> make;
        std::int32_t result;  // 77: left as it was
    };
    const std::vector<case_t> cases = {
        {"a shop where the party bought and sold",
         [] {
             auto shop = make_shop(0, {});
             // Both flags together give 3, while bought alone gives 2 in the next case.
             shop->sold = shop->bought = true;
             return shop;
         },
         3},
        {"a shop where the party only sold",
         [] {
             auto shop = make_shop(0, {});
             shop->bought = true;
             return shop;
         },
         2},
        {"a shop left empty-handed", [] { return make_shop(0, {}); }, 0},
        {"a used refinery",
         [] {
             auto refinery = std::make_shared<vessik::camp::refinery_t>();
             refinery->used = true;
             return refinery;
         },
         1},
        {"the camp left without a request", [] { return vessik::camp::make_camp(0); }, 0},
        {"the camp asked to load",
         [] {
             auto camp = vessik::camp::make_camp(0);
             camp->pending_request = vessik::camp::camp_t::kLoad;
             return camp;
         },
         2},
        {"a floor's camp reports nothing", [] { return vessik::camp::make_camp(1); }, 77},
        {"a storage reports nothing", [] { return std::make_shared<vessik::camp::storage_t>(); },
         77},
        {"a barn reports nothing", [] { return std::make_shared<vessik::camp::barn_t>(""); }, 77},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // No facility here reports 77, so finding it afterwards proves that Result was not
        // written.
        SetScriptVar("Result", 77);
        // Drops the reference the factory returned, which ends the facility; its report must be in
        // Result by the next line.
        c.make().reset();
        EXPECT_EQ(GetScriptVar("Result"), c.result);
    }
    // Keeps the last case's Result from reaching a later test.
    reset_script_variables_for_testing();
}

}  // namespace
