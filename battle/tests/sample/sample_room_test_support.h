// The fixture of the sample tests that play in the plain room: a battle
// on a 5 x 4 room (20 floor cells) with the hero at (3, 4), and the saved
// belongings put back as they were after each test, since these tests give
// the hero items or scatter them.
#pragma once

#include <string>
#include <vector>

#include "battle/tests/sample_content_test_support.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace battle_test {

// A room of 5 x 4: 20 floor cells.
inline const std::vector<std::string> kSampleRoom = {"#######", "#11111#", "#11111#",
                                                     "#11111#", "#11111#", "#######"};

class SampleRoomTest : public SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        StartInRoom(kSampleRoom);
        saved_items_ = vessik::data::sections().items.get();
    }
    void TearDown() override {
        vessik::data::sections().items.change() = saved_items_;
        SampleContentTest::TearDown();
    }

private:
    vessik::data::item_list_value_t saved_items_;
};

}  // namespace battle_test
