// The camp's viewers under test: the camp fixture with a fixture text table
// and master tables written into the program folder, and readers of what a
// viewer's draw tree shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camp/tests/camp_fixture.h"
#include "core/node.h"

namespace camp_testing {

// A text widget as it stands: its position, alignment and text.
struct shown_text_t {
    float x, y;
    int align;
    std::string text;
    bool operator==(const shown_text_t&) const = default;
};
std::ostream& operator<<(std::ostream& out, const shown_text_t& text);

class ViewerTest : public CampTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The text table from a JSON object of groups (code page 932 bytes).
    void WriteTexts(const std::string& json);
    // A master table from a record recipe (tools/record_recipe.h) without
    // its table line.
    void WriteTable(const std::string& name, const std::string& recipe);

    // The text widgets below a draw node, in the order they were added.
    static std::vector<shown_text_t> Texts(vessik::draw::has_children_t& root);
    // How many line segments hang below it.
    static int Lines(vessik::draw::has_children_t& root);
};

}  // namespace camp_testing
