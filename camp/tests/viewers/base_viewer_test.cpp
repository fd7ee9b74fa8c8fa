/*
 * Builds status panels on an open camp and reads their public parts and root to check framing,
 * placement, text alignment and ownership. The fixture opens the camp first because Panel builds
 * on System(). Text operations take the list that is to own the new text, so a caller can keep
 * texts apart from the panel's own parts.
 */
#include "camp/viewers/base_viewer.h"

#include <gtest/gtest.h>

#include <memory>

#include "camp/core/camp_process.h"
#include "camp/tests/camp_fixture.h"
#include "core/pre_shared.h"
#include "ui/boxes.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::base_status_viewer_t;

class BaseViewerTest : public CampTest {
protected:
    void SetUp() override {
        CampTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test dereferences
        // System() without a camp.
        ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    }
    static std::shared_ptr<base_status_viewer_t> Panel(base_status_viewer_t::rect_t rect) {
        return pre_shared::make<base_status_viewer_t>(*System(), rect);
    }
};

TEST_F(BaseViewerTest, APanelIsFramedWhenItHasWidthOrHeight) {
    struct case_t {
        base_status_viewer_t::rect_t rect;
        bool framed;
    };
    // The corners run left, top, right, bottom: {10, 20, 110, 20} is 100 wide and 0 high and still
    // gets a frame.
    const case_t cases[] = {{{10, 20, 10, 20}, false},
                            {{10, 20, 110, 20}, true},
                            {{10, 20, 10, 70}, true},
                            {{10, 20, 110, 70}, true}};
    for (const case_t& c : cases) {
        const auto panel = Panel(c.rect);
        EXPECT_EQ(panel->width, c.rect.right - c.rect.left);
        ASSERT_EQ(panel->parts.size(), c.framed ? 2u : 1u) << c.rect.right << "," << c.rect.bottom;
        EXPECT_EQ(panel->parts[0], panel->root) << "the root comes first";
        const graphic::matrix_t& bone = *panel->root->bone;
        // An unframed panel stays at the origin even though its rectangle starts at 10, 20.
        EXPECT_EQ(bone.m[3][0], c.framed ? 10.0f : 0.0f) << "placed at the rectangle's corner";
        EXPECT_EQ(bone.m[3][1], c.framed ? 20.0f : 0.0f);
    }
}

TEST_F(BaseViewerTest, TextsAlignAsTheirOperationSaysAndLandInTheCallersList) {
    const auto panel = Panel({0, 0, 200, 100});
    base_status_viewer_t::parts_t mine;
    const auto centred = panel->add_format(mine, {50, 10}, "%d/%s", 7, "x");
    const auto left = panel->add_text_id_left(mine, {5, 30}, /*absent id=*/99999);
    const auto right = panel->add_number_right(mine, {190, 50}, -12);
    EXPECT_EQ(centred->text(), "7/x");
    EXPECT_EQ(centred->horizontal, 0);
    EXPECT_EQ(left->text(), "") << "an absent text is empty and keeps its place";
    EXPECT_EQ(left->horizontal, -1);
    EXPECT_EQ(right->text(), "-12");
    EXPECT_EQ(right->horizontal, 1);
    EXPECT_EQ(mine.size(), 3u);
    EXPECT_EQ(panel->parts.size(), 2u) << "the panel keeps only its root and frame";
    EXPECT_EQ(centred->effect_kind, 2) << "outlined";

    // Of the 5000 characters 4095 remain, as the terminating null takes the last of the 4096
    // bytes.
    const std::string long_text(5000, 'a');
    EXPECT_EQ(panel->add_format_left(mine, {0, 0}, "%s", long_text.c_str())->text().size(), 4095u)
        << "formatting stays within 4096 bytes";
}

TEST_F(BaseViewerTest, AViewerLeavesTheScreenWithItsLastOwner) {
    auto panel = Panel({0, 0, 200, 100});
    // Weak pointers watch without owning, so their expiry after the reset shows that the panel
    // held the last references.
    const std::weak_ptr<draw::has_children_t> root = panel->root;
    const std::weak_ptr<widget::font_text_t> text = panel->add_text(panel->parts, {0, 0});
    panel.reset();
    EXPECT_TRUE(root.expired());
    EXPECT_TRUE(text.expired());
    Frame();
}

}  // namespace
}  // namespace camp_testing
