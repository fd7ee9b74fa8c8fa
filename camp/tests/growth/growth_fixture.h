// The growth screens under test: the viewer fixture with a configuration,
// valets written straight into the game data, a barn whose first menu is a
// test menu, and boxes that record their notices and questions and answer
// them when the test says so.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camp/core/scenario_links.h"
#include "camp/tests/viewers/viewer_fixture.h"
#include "data/save_record.h"

namespace camp_testing {

class recorded_boxes_t final : public vessik::camp::notice_box_i {
public:
    void notice(const char* text, std::function<void()> closed) override {
        notices.emplace_back(text);
        notice_closed.push_back(std::move(closed));
    }
    bool query(const char* first, const char*, std::function<void(bool)> answer) override {
        questions.emplace_back(first);
        answers.push_back(std::move(answer));
        return true;
    }
    // Answers the newest question.
    void Answer(bool yes) {
        auto answer = std::move(answers.back());
        answers.pop_back();
        answer(yes);
    }
    // Closes the newest notice.
    void Close() {
        auto closed = std::move(notice_closed.back());
        notice_closed.pop_back();
        if (closed) closed();
    }

    std::vector<std::string> notices, questions;
    std::vector<std::function<void()>> notice_closed;
    std::vector<std::function<void(bool)>> answers;
};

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

    recorded_boxes_t boxes;
};

}  // namespace camp_testing
