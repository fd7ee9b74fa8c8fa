// The growth screens under test: the viewer fixture with a configuration,
// valets written straight into the game data and a barn whose first menu is
// a test menu.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "camp/tests/viewers/viewer_fixture.h"
#include "data/save/save_record.h"

namespace camp_testing {

class GrowthTest : public ViewerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The configuration: the given ids hold the given integers, every other
    // id below the largest holds 0.
    void Config(const std::map<std::uint32_t, std::int32_t>& values);
    // A valet record with youkon values 0 to 3.
    vessik::data::valet_record_t& Valet(std::int32_t id, std::int32_t level,
                                        std::array<std::int32_t, 4> youkon = {});
    // Opens the barn (money and youkon with previews) with a test menu as its
    // first menu; the facility's first menu.
    test_menu_t& OpenBarn();
};

}  // namespace camp_testing
