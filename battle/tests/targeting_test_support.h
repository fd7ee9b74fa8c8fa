// A walled room with a plain unit record and an object record, for the
// targeting tests; the treatment records are cleared around each test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/ai/target_relations.h"
#include "battle/tests/party_test_support.h"

namespace battle_test {

inline constexpr std::int32_t kPlainUnit = 10;
inline constexpr std::int32_t kObjectUnit = 11;  // btUnit byte 70 bit 1
inline constexpr std::uint32_t kPlayerSide = 0x0001, kCompanionSide = 0x0002, kEnemySide = 0x0100;

inline const std::vector<std::string> kTargetingRoom = {
    "##########", "#11111111#", "#11111111#", "#11111111#",
    "#11111111#", "#11111111#", "#11111111#", "##########",
};

class TargetingTest : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        vessik::battle::logic::reset_treatments_for_testing();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\n"
            "record\nid 11\nkind 1\nsize 1\nflags70 2\n");
    }
    void TearDown() override {
        vessik::battle::logic::reset_treatments_for_testing();
        PartyTest::TearDown();
    }
};

}  // namespace battle_test
