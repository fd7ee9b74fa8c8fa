/*
 * Drives an effect part against a fake engine and checks which engine calls each placement causes.
 * The fixture installs the fake before a test body and removes it after, so parts local to a test
 * still have an engine when they are destroyed. Each placement passes through the part into the
 * fake, which appends text to a call log and keeps a record per effect. Tests empty that log
 * between steps and compare it whole, so an extra, missing or reordered call fails. The last test
 * builds a complete effect figure and checks that its arguments reach the same engine.
 */
#include "figure/effect_part.h"
#include "figure/figure.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using vessik::puppet::effect_engine_i;
using vessik::puppet::effect_start_t;
using vessik::puppet::effect_t;

// An effect engine that hands out placeholder effects and notes every call.
class fake_engine_t : public effect_engine_i {
public:
    // The figure layer switch is copied in here at creation, so a test can still tell the layer
    // after the switch has been put back.
    struct effect_record_t {
        std::uint32_t flags = 0, serial = 0;
        bool registered = false;
        bool figure_layer = false;
    };

    // The call is logged before the unknown number is refused, so a failed attempt shows in the
    // log too. A placeholder is just an address inside storage, used as a map key and not read as
    // a real effect. As next only grows, one fake can hand out 16 effects.
    CEffect* CreateEffectById(const effect_start_t& start) override {
        calls.push_back("create " + std::to_string(start.number));
        last_start = start;
        if (start.number == unknown_number) return nullptr;
        CEffect* made = reinterpret_cast<CEffect*>(&storage[next++]);
        effects[made] = {0, ++serial_counter, false, figure_layer};
        return made;
    }
    // Answers the previous setting, which lets a caller restore it afterwards.
    bool set_figure_layer(bool on) override { return std::exchange(figure_layer, on); }
    void RegisterEffect(CEffect* effect, std::int32_t mode) override {
        calls.push_back("register " + std::to_string(mode));
        effects[effect].registered = true;
    }
    // An effect without a record counts as not registered. The lookup uses find, so asking does
    // not add a record.
    bool registered(const CEffect* effect) const override {
        auto it = effects.find(effect);
        return it != effects.end() && it->second.registered;
    }
    void Unregister(CEffect* effect) override {
        calls.push_back("unregister");
        effects[effect].registered = false;
    }
    // Throws for an effect without a record, so reading the flags of a cleared effect fails the
    // test instead of passing quietly.
    std::uint32_t flags(const CEffect* effect) const override { return effects.at(effect).flags; }
    void set_flags(CEffect* effect, std::uint32_t flags) override { effects[effect].flags = flags; }
    std::uint32_t serial(const CEffect* effect) const override { return effects.at(effect).serial; }
    // Both the address and the serial must match. Serials start at 1 and grow with each creation,
    // so a serial kept from an earlier effect does not match a later one.
    bool alive(const CEffect* effect, std::uint32_t serial) const override {
        auto it = effects.find(effect);
        return it != effects.end() && it->second.serial == serial;
    }
    void destroy(CEffect* effect) override {
        calls.push_back("destroy");
        effects.erase(effect);
    }
    // Only x is logged, cut to a whole number, so tests move parts along x by whole units.
    void set_position(CEffect*, const gpu::Vector3& p) override {
        calls.push_back("position " + std::to_string(int(p.x)));
    }
    void set_parameter(CEffect*, float value) override {
        calls.push_back("scale " + std::to_string(int(value)));
    }
    // The engine's clear-all: every effect goes, held or not.
    void clear_all() { effects.clear(); }

    std::vector<std::string> calls;
    std::map<const CEffect*, effect_record_t> effects;
    effect_start_t last_start;
    bool figure_layer = false;
    // Creation fails for this number alone; a test sets it to the number it wants refused.
    std::int32_t unknown_number = -1;
    std::uint32_t serial_counter = 0;
    std::array<char, 16> storage{};
    std::size_t next = 0;
};

class EffectPartTest : public ::testing::Test {
protected:
    void SetUp() override { vessik::puppet::set_effect_engine(&engine_); }
    void TearDown() override { vessik::puppet::set_effect_engine(nullptr); }
    // Packs alpha into the top byte over white, so 0x11 gives 0x11FFFFFF. The scale goes to x and
    // y while z stays 1.
    static void place(effect_t& part, gpu::Vector3 at, float scale, std::uint32_t alpha) {
        part.place(nullptr, at, {scale, scale, 1}, 0, 0, 0, (alpha << 24) | 0xFFFFFFu);
    }
    // Hands over the log and leaves it empty, so the next check sees only later calls.
    std::vector<std::string> take_calls() { return std::exchange(engine_.calls, {}); }

    fake_engine_t engine_;
};

// Walks one part through hidden, shown, moved, scaled, hidden and shown again. The steps build on
// each other, since a call is expected only for what differs from the placement before.
TEST_F(EffectPartTest, VisiblePlacementsStartTheEffectAndHiddenOnesReleaseIt) {
    effect_t part(7, false, 3, 0.5f, 0.25f);
    part.yaw = 1.5f;
    place(part, {1, 2, 3}, 2.0f, 0x10);
    EXPECT_TRUE(take_calls().empty()) << "alpha 0x10 shows nothing";
    // One step above the hidden 0x10, which pins the limit: alpha 16 starts nothing, 17 does.
    place(part, {1, 2, 3}, 2.0f, 0x11);
    EXPECT_EQ(take_calls(),
              (std::vector<std::string>{"create 7", "register 1", "position 1", "scale 2"}));
    ASSERT_NE(part.effect(), nullptr);
    EXPECT_EQ(engine_.effects[part.effect()].flags & effect_engine_i::kKept,
              effect_engine_i::kKept);
    EXPECT_EQ(engine_.last_start.angle, 1.5f);
    EXPECT_EQ(engine_.last_start.variant, 3);
    EXPECT_EQ(engine_.last_start.first, 0.5f);
    EXPECT_EQ(engine_.last_start.second, 0.25f);
    EXPECT_EQ(engine_.last_start.scale, 2.0f);

    place(part, {4, 2, 3}, 2.0f, 0xFF);
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"position 4"})) << "moving keeps the scale";
    place(part, {4, 2, 3}, 3.0f, 0xFF);
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"scale 3"}));

    // Hiding must unregister before it destroys; the log comparison fixes that order.
    place(part, {4, 2, 3}, 3.0f, 0x10);
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"unregister", "destroy"}));
    EXPECT_EQ(part.effect(), nullptr);
    place(part, {4, 2, 3}, 3.0f, 0x80);
    EXPECT_EQ(take_calls().front(), "create 7") << "showing again restarts it";
}

TEST_F(EffectPartTest, TheEffectGoesIntoTheFigureLayerUnlessItKeepsItsOwn) {
    // The layer is compared with the opposite of own_layer: a part without its own layer is
    // created with the switch on, the other with it off.
    for (const bool own_layer : {false, true}) {
        effect_t part(7, own_layer, 0, 0, 0);
        place(part, {}, 1.0f, 0xFF);
        ASSERT_NE(part.effect(), nullptr);
        EXPECT_EQ(engine_.effects[part.effect()].figure_layer, !own_layer);
        EXPECT_FALSE(engine_.figure_layer) << "the switch is restored";
    }
}

TEST_F(EffectPartTest, NumberZeroAndUnknownNumbersStartNothing) {
    effect_t none(0, false, 0, 0, 0);
    place(none, {}, 1.0f, 0xFF);
    EXPECT_TRUE(take_calls().empty());

    engine_.unknown_number = 9;
    effect_t unknown(9, false, 0, 0, 0);
    place(unknown, {}, 1.0f, 0xFF);
    place(unknown, {}, 1.0f, 0xFF);
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"create 9"})) << "tried once";
    // Hiding the part re-arms it, so the next visible placement asks the engine once more.
    place(unknown, {}, 1.0f, 0x00);
    place(unknown, {}, 1.0f, 0xFF);
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"create 9"})) << "until hidden and shown";
}

TEST_F(EffectPartTest, AnEffectTheEngineClearedIsNeverTouchedAgain) {
    {
        // The block ends the part's life before the log is checked, so calls made by its
        // destructor would be caught as well.
        effect_t part(7, false, 0, 0, 0);
        place(part, {}, 1.0f, 0xFF);
        engine_.clear_all();
        take_calls();
        place(part, {5, 0, 0}, 1.0f, 0xFF);
        place(part, {5, 0, 0}, 1.0f, 0x00);
    }
    EXPECT_TRUE(take_calls().empty()) << "no position, unregister or destroy of a deleted effect";
    {
        effect_t part(7, false, 0, 0, 0);
        place(part, {}, 1.0f, 0xFF);
        take_calls();
    }
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"unregister", "destroy"}))
        << "a live effect goes with its part";
}

}  // namespace

namespace {

TEST_F(EffectPartTest, EffectFiguresCarryTheirNumberedEffect) {
    auto figure = vessik::puppet_t::make_effect(nullptr, 7, /*flag=*/1, /*value=*/2, 1.5f, 0.5f,
                                                0.25f, /*detached=*/true);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->raw->kind, std::uint32_t{'E'});
    EXPECT_EQ(figure->raw->name, ".EFFECT_7");
    // The cast gives null if the figure holds another kind of part, which the next check turns
    // into a clear failure.
    auto* part = dynamic_cast<effect_t*>(figure->raw->holder.get());
    ASSERT_NE(part, nullptr);
    place(*part, {}, 1.5f, 0xFF);
    ASSERT_NE(part->effect(), nullptr);
    EXPECT_FALSE(engine_.effects[part->effect()].figure_layer) << "flag 1 keeps its own layer";
    EXPECT_EQ(engine_.last_start.variant, 2);
    EXPECT_EQ(engine_.last_start.first, 0.5f);
    EXPECT_EQ(engine_.last_start.second, 0.25f);
}

}  // namespace
