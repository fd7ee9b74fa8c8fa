// Fixtures of the floor-content tests: a battle over one drawn room with
// its btFloor record, the race header, a configuration of chosen values
// and a clock that stands still for the units' reseed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "battle/tests/party_test_support.h"
#include "data/tests/data_test_support.h"
#include "platform/win/clock.h"
#include "tools/doc_json_reader.h"

namespace battle_test {

// A room of 8 x 6 with its exit on the east side.
inline const std::vector<std::string> kWideRoom = {
    "###########", "#11111111##", "#11111111##", "#11111111++",
    "#11111111##", "#11111111##", "#11111111##", "###########",
};

class fixed_clock_t final : public win::ClockSource {
public:
    bool QueryFrequency(std::int64_t* frequency) override {
        *frequency = 1000;
        return true;
    }
    bool QueryCounter(std::int64_t* count) override {
        *count = ticks;
        return true;
    }
    win::Dword Ticks() override { return ticks; }
    win::Dword ticks = 0;
};

class FloorContentsTest : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        win::SetClockSourceForTesting(&clock_);
        vessik::battle::unit::set_reseed_counter_for_testing(0);
    }
    void TearDown() override {
        PartyTest::TearDown();
        win::SetClockSourceForTesting(nullptr);
        vessik::battle::unit::set_reseed_counter_for_testing(0);
    }

    // The configuration: the given ids hold the given values, every other id
    // below the largest holds 0 (the checker positions their sentinel).
    void Config(const std::map<std::uint32_t, std::string>& values) {
        std::uint32_t size = 0;
        for (const auto& [id, value] : values) size = std::max(size, id + 1);
        auto elements = data_test::ConfigElements(size);
        for (const auto& [id, value] : values) elements[id] = value;
        WriteLoose("data/btConfig.dat", data_test::Array(elements));
        battle_config().unload();
    }

    // The text table from JSON: {"group": {"id": "text", ...}, ...}.
    void Texts(const std::string& json) {
        std::vector<std::uint8_t> texts;
        std::string error;
        json_to_doc_options_t options;
        options.keep_utf8 = true;
        ASSERT_TRUE(json_to_doc(json, options, texts, error)) << error;
        WriteLoose("data/btText.dat", std::string(texts.begin(), texts.end()));
        vessik::data::text_table().unload();
    }

    // A battle over `rows` standing on the btFloor record `serial` at
    // `level`.
    vessik::battle::system_t& FloorAt(const std::vector<std::string>& rows, std::int32_t serial,
                                      std::int32_t level, std::uint32_t word = 1) {
        vessik::battle::system_t& system = Floor(rows);
        system.floor_desc.serial = serial;
        system.floor_desc.level = level;
        system.floor_desc.word = word;
        system.floor_desc.record = info::floorinf_by_id(serial);
        return system;
    }

    fixed_clock_t clock_;
};

}  // namespace battle_test
