/*
 * Checks how an articulated figure's keys become drawn parts at a given frame. Most tests describe
 * a tiny figure as text, build a player with Make, jump to a frame with At, and read the resulting
 * part states from the draw list. Interpolation and vertex colours are also tested by calling
 * their functions directly on hand-made values. Expected numbers are worked out by hand, so they
 * pin down signs, rounding and draw order.
 */
#include <gtest/gtest.h>

#include "graphics/articulated/articulated.h"
#include "graphics/tests/articulated/articulated_fixture.h"

using namespace articulated;
using namespace articulated_testing;

namespace {

class ArticulatedEvaluation : public ArticulatedTest {
protected:
    // A player of animation "a" (10 frames at 10 fps) over `parts`.
    std::shared_ptr<CArticulated> Make(const std::string& parts, const std::string& part_animes,
                                       const std::string& sort = "prio") {
        auto player = Player(parts, Anime("a", 10, 11, part_animes), sort);
        // A gtest ASSERT returns without a value, which a function returning a pointer cannot do,
        // hence EXPECT and the explicit null check.
        EXPECT_NE(player, nullptr);
        if (player) {
            EXPECT_TRUE(player->SetMotion(player->FindMotion("a"), 0, false));
        }
        return player;
    }
    // Sets the frame directly instead of advancing time, so a test can jump to any frame. States
    // carry over between calls on the same player, which the cell key test relies on.
    static void At(CArticulated& player, int frame) {
        player.frame = frame;
        player.EvaluateFrame();
    }
    // Null means the part was not drawn at the last evaluation, even though its state still exists
    // in the player.
    static const part_state_t* Drawn(const CArticulated& player, const std::string& name) {
        for (const part_state_t* s : player.draw_list)
            if (s->part->name == name) return s;
        return nullptr;
    }
};

TEST(ArticulatedInterpolation, OneFloatBetweenTwoKeys) {
    // With zero handles the curve's value is 100 * u * u * (3 - 2u). The search stops at u =
    // 257/512 instead of exactly one half, which gives 50.293 rather than 50.
    SsCurve zero;
    zero.endKeyTime = 10;
    // The handle values count relative to their keys, 0 and 10. At t = 0.5 the result is 5 + 0.125
    // * (1 - 0) - 0.125 * (2 - 10) = 6.125.
    SsCurve hermite;
    hermite.startValue = 1;
    hermite.endValue = 2;
    const struct {
        const char* name;
        std::int32_t ip;
        float t, a, b;
        SsCurve curve;
        float expected;
    } cases[] = {
        {"linear halfway", kSsIpLinear, 0.5f, 0, 90, {}, 45},
        {"bezier ends its search at u = 0.501953125", kSsIpBezier, 0.5f, 0, 100, zero, 50.29297f},
        {"acceleration", kSsIpAcceleration, 0.5f, 0, 100, {}, 25},
        {"deceleration", kSsIpDeceleration, 0.5f, 0, 100, {}, 75},
        {"hermite with tangents", kSsIpHermite, 0.5f, 0, 10, hermite, 6.125f},
        {"none holds", kSsIpNone, 0.9f, 3, 10, {}, 3},
        {"unknown holds", 9, 0.9f, 3, 10, {}, 3},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(InterpolateValue(c.ip, c.t, c.a, c.b, c.curve), c.expected, 1e-3f) << c.name;
}

TEST_F(ArticulatedEvaluation, KeysAreFoundAroundTheFrame) {
    const auto player =
        Make(Part("rot", 0, -1) + Part("held", 1, -1) + Part("hid", 2, -1),
             PartAnime("rot", Attribute("ROTZ", Key(0, "0") + Key(10, "90"))) +
                 PartAnime("held", Attribute("POSX", Key(2, "7", "none") + Key(10, "100"))) +
                 PartAnime("hid", Attribute("HIDE", Key(10, "0"))));
    At(*player, 5);
    // The roll of -45 degrees in radians, as a row-vector rotation matrix.
    const part_state_t* rot = Drawn(*player, "rot");
    ASSERT_NE(rot, nullptr);
    EXPECT_NEAR(std::atan2(rot->transform(0, 1), rot->transform(0, 0)), -0.785398f, 1e-5f);
    // The HIDE track has its first key at frame 10, and until then the part stays hidden.
    EXPECT_EQ(Drawn(*player, "hid"), nullptr);
    // Frame 0 lies before the first POSX key and takes that key's 7. Frame 9 still holds 7 because
    // the key's interpolation is "none", and frame 10 lands exactly on the next key.
    const struct {
        int frame;
        float held_x;
        bool hid_drawn;
    } frames[] = {{0, 7, false}, {9, 7, false}, {10, 100, true}};
    for (const auto& f : frames) {
        At(*player, f.frame);
        // Looked up anew for each frame, as the draw list changes when "hid" appears.
        const part_state_t* held = Drawn(*player, "held");
        ASSERT_NE(held, nullptr);
        EXPECT_FLOAT_EQ(held->transform(3, 0), f.held_x) << f.frame;
        EXPECT_EQ(Drawn(*player, "hid") != nullptr, f.hid_drawn) << f.frame;
    }
}

TEST_F(ArticulatedEvaluation, ChildrenComposeWithTheirParents) {
    const auto player = Make(
        Part("root", 0, -1) + Part("child", 1, 0, Tag("inheritType", "parent")),
        PartAnime("root", Attribute("POSX", Key(0, "10")) + Attribute("POSY", Key(0, "5")) +
                              Attribute("ALPH", Key(0, "0.5")) + Attribute("HIDE", Key(0, "1"))) +
            PartAnime("child", Attribute("POSX", Key(0, "1")) + Attribute("HIDE", Key(0, "0"))));
    At(*player, 0);
    // The root is hidden; the child's HIDE rate is 0, so it shows.
    ASSERT_EQ(player->draw_list.size(), 1u);
    const part_state_t& child = *player->draw_list[0];
    // Row 3 holds the translation, and the parent's adds to the child's: 10 + 1 = 11.
    EXPECT_FLOAT_EQ(child.transform(3, 0), 11);
    EXPECT_FLOAT_EQ(child.transform(3, 1), -5);  // POSY is negated
    EXPECT_FLOAT_EQ(child.alpha, 0.5f);
    // Half opacity is 127.5 of 255 and rounds up to 0x80.
    EXPECT_EQ(child.vertices[0].colour, 0x80FFFFFFu);
    // The 8 x 8 cell is centred on the part's position.
    EXPECT_FLOAT_EQ(child.corners[0].x, 7);
    // Corner 0 is on the left and corner 3 on the right, 4 either side of x = 11.
    EXPECT_FLOAT_EQ(child.corners[3].x, 15);
}

// The sort key is floor(priority + 0.001): 1.9995 becomes 2, while 1.998 stays at 1. That leaves
// p1 and p3 at 1, p0 and p2 at 2, and equal keys keep the order of the parts.
TEST_F(ArticulatedEvaluation, PriorityOrderFloorsAfterAThousandth) {
    const auto player =
        Make(Part("p0", 0, -1) + Part("p1", 1, -1) + Part("p2", 2, -1) + Part("p3", 3, -1),
             PartAnime("p0", Attribute("PRIO", Key(0, "1.9995"))) +
                 PartAnime("p1", Attribute("PRIO", Key(0, "1.998"))) +
                 PartAnime("p2", Attribute("PRIO", Key(0, "2"))) +
                 PartAnime("p3", Attribute("PRIO", Key(0, "1.0"))));
    At(*player, 0);
    std::vector<std::string> order;
    for (const part_state_t* s : player->draw_list) order.push_back(s->part->name);
    EXPECT_EQ(order, (std::vector<std::string>{"p1", "p3", "p0", "p2"}));
}

TEST_F(ArticulatedEvaluation, ZOrderSortsByDepth) {
    const auto player = Make(Part("near", 0, -1) + Part("far", 1, -1),
                             PartAnime("near", Attribute("POSZ", Key(0, "5"))) +
                                 PartAnime("far", Attribute("POSZ", Key(0, "-5"))),
                             "z");
    At(*player, 0);
    ASSERT_EQ(player->draw_list.size(), 2u);
    // Smaller z is drawn first, so -5 comes before 5 even though "near" is the earlier part.
    EXPECT_EQ(player->draw_list[0]->part->name, "far");
}

TEST_F(ArticulatedEvaluation, CellKeysSelectByMapIndexOrNameAndSkipWhenApplied) {
    const auto player =
        Make(Part("p", 0, -1) + Part("q", 1, -1),
             PartAnime("p",
                       Attribute("CELL", Key(0, Tag("mapId", "0") + Tag("name", "b"), "none") +
                                             Key(5, Tag("mapId", "7") + Tag("name", "c"), "none")),
                       false) +
                 PartAnime("q", Attribute("CELL", Key(0, "missing", "none") + Key(4, "b", "none")),
                           false));
    At(*player, 0);
    EXPECT_EQ(Drawn(*player, "p")->cell->name, "b");
    EXPECT_EQ(Drawn(*player, "q"), nullptr);  // no cell map yet: not drawn
    // Frame 5 is exactly on p's second key and one past q's key at frame 4, so both parts change
    // cell in this step.
    At(*player, 5);
    // An unknown map index falls back to a search by name.
    EXPECT_EQ(Drawn(*player, "p")->cell->name, "c");
    EXPECT_EQ(Drawn(*player, "p")->cell_map_index, 0);
    EXPECT_EQ(Drawn(*player, "q")->cell->name, "b");
    // A key already applied is skipped: a cell set by hand stays.
    part_state_t& p = *player->states[0];
    p.cell = FindCell(*p.cell_map, "a");
    // Frame 6 is still governed by p's key at frame 5. Looking the cell up again would bring back
    // "c" and overwrite the change made by hand.
    At(*player, 6);
    EXPECT_EQ(p.cell->name, "a");
}

TEST_F(ArticulatedEvaluation, CellNamesOfDigitsOnlyAreFoundAsText) {
    // The value reader stores "12" as a number; the name is still "12".
    const auto player = Make(
        Part("p", 0, -1) + Part("q", 1, -1),
        PartAnime("p", Attribute("CELL", Key(0, Tag("mapId", "0") + Tag("name", "12"), "none")),
                  false) +
            PartAnime("q", Attribute("CELL", Key(0, "12", "none")), false));
    At(*player, 0);
    // The two parts cover both forms of a cell key: p gives a map index with a name, q the bare
    // name.
    for (const char* part : {"p", "q"}) {
        const part_state_t* drawn = Drawn(*player, part);
        ASSERT_NE(drawn, nullptr) << part;
        ASSERT_NE(drawn->cell, nullptr) << part;
        EXPECT_EQ(drawn->cell->name, "12") << part;
    }
}

TEST_F(ArticulatedEvaluation, DeformedQuadHasFiveVerticesAroundTheAverageCentre) {
    const auto player = Make(
        Part("p", 0, -1),
        PartAnime("p", Attribute("VERT", Key(0, Tag("LT", "-2 2") + Tag("RB", "4 0"), "none"))));
    At(*player, 0);
    const part_state_t& s = *player->draw_list.at(0);
    // The file's y axis points the other way, so LT's "-2 2" moves the corner up as well as left.
    // RT and LB have no entry and stay at (4, -4) and (-4, 4).
    ASSERT_TRUE(s.deformed);
    // Corners around the centred quad: LT (-4,-4) moved by (-2,-2), RB (4,4) by (4,0).
    EXPECT_FLOAT_EQ(s.corners[0].x, -6);
    EXPECT_FLOAT_EQ(s.corners[0].y, -6);
    EXPECT_FLOAT_EQ(s.corners[3].x, 8);
    // Vertex 4 is the mean of the four moved corners, here (0.5, -0.5). Its texture coordinate
    // does not follow the deformation and stays at the middle of the cell.
    EXPECT_FLOAT_EQ(s.corners[4].x, (-6 + 4 - 4 + 8) / 4.0f);
    EXPECT_FLOAT_EQ(s.corners[4].y, (-6 - 4 + 4 + 4) / 4.0f);
    EXPECT_FLOAT_EQ(s.vertices[4].u, 0.25f);  // the middle of cell "a"
}

TEST_F(ArticulatedEvaluation, VertexColourKeyBlendsTowardAWholeKey) {
    // The "rgba" text holds alpha first, then red, green and blue, so LT is opaque red. The
    // corners map to vertices 0 to 3 in the order LT, RT, LB, RB.
    const std::string vertex = Tag("target", "vertex") + Tag("blendType", "mix") +
                               Tag("LT", Tag("rgba", "ffff0000") + Tag("rate", "1")) +
                               Tag("RT", Tag("rgba", "ff00ff00") + Tag("rate", "1")) +
                               Tag("LB", Tag("rgba", "ff0000ff") + Tag("rate", "1")) +
                               Tag("RB", Tag("rgba", "00000000") + Tag("rate", "1"));
    // A whole key has a single colour, which acts as the target for all four corners when blended
    // with a vertex key.
    const std::string whole = Tag("target", "whole") + Tag("blendType", "mix") +
                              Tag("color", Tag("rgba", "ff000000") + Tag("rate", "1"));
    const auto player =
        Make(Part("p", 0, -1), PartAnime("p", Attribute("VCOL", Key(0, vertex) + Key(10, whole))));
    At(*player, 5);
    const part_state_t& s = *player->draw_list.at(0);
    // Every corner goes halfway toward black; the all-digit "rgba" was read
    // as a number and kept its white.
    EXPECT_EQ(s.vertices[0].colour, 0xFF800000u);
    EXPECT_EQ(s.vertices[1].colour, 0xFF008000u);
    EXPECT_EQ(s.vertices[2].colour, 0xFF000080u);
    EXPECT_EQ(s.vertices[3].colour, 0xFF808080u);
}

TEST_F(ArticulatedEvaluation, ColourBlendModesRoundToBytes) {
    const auto player = Make(Part("p", 0, -1), PartAnime("p", ""));
    // Each channel is 0x40, or 64. The corner's green and blue are 153 and 51, so add gives 217
    // (0xD9) and 115 (0x73), sub gives 0 and 13 (0x0D), and mul gives 38.4 and 12.8, rounded to
    // 0x26 and 0x0D. Add stops at 255 and sub at 0, and sub takes the alpha down to 0 as well.
    player->colour = 0xFF404040;
    // A corner of (1, 0.6, 0.2, 1) at rate 1 over the figure colour.
    const struct {
        const char* name;
        std::int32_t blend;
        std::uint32_t expected;
    } cases[] = {
        {"mix", 1, 0xFFFF9933},
        {"add", 2, 0xFFFFD973},
        {"sub", 3, 0x0000000D},
        {"mul", 4, 0xFF40260D},
    };
    for (const auto& c : cases) {
        part_state_t state;
        state.colour_blend = std::make_unique<colour_blend_t>();
        state.colour_blend->blend = c.blend;
        state.colour_blend->corners[0] = {1, 0.6f, 0.2f, 1, 1};
        ComputeVertexColours(*player, state);
        EXPECT_EQ(state.vertices[0].colour, c.expected) << c.name;
        // Only corner 0 was filled in, so this shows that a blend record left at its defaults
        // spreads that corner over the whole quad.
        EXPECT_EQ(state.vertices[3].colour, c.expected) << c.name;
    }
    // Without a blend record only the alpha byte follows the opacity.
    part_state_t plain;
    // The figure's alpha of 255 is halved to 127.5 and rounds to 0x80, while 0x404040 passes
    // through unchanged.
    plain.alpha = 0.5f;
    ComputeVertexColours(*player, plain);
    EXPECT_EQ(plain.vertices[0].colour, 0x80404040u);
}

}  // namespace
