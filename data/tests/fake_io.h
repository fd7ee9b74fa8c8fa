// A fake item and status interface for tests of the layers that ask one:
// it answers as a battle's (in_battle true unless told otherwise), keeps
// the shared bodies of data::io_t over the stored game data, records the
// name of every other operation it is asked, and answers each with the
// value a test set for that name (false, -1 or empty otherwise).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/data_io.h"

namespace data_testing {

// Answers item and status questions from canned values and keeps a log of what was asked. The
// overrides record their operation name first, then take one of two paths: integer and boolean
// results are looked up by that name in a map of answers, while structured results come from a
// field or are value-initialised. Target previews and messages also store what they were given, in
// lists of their own. A test fills in the answers, runs the layer under test, then reads the
// recorded lists.
class fake_io_t : public vessik::data::io_t {
public:
    using item_t = vessik::data::item_t;
    using text_t = vessik::camp::text_t;
    using around_t = vessik::camp::around_t;
    using gauge_t = vessik::camp::gauge_t;
    using level_info_t = vessik::camp::level_info_t;
    using stat_result_t = vessik::camp::stat_result_t;
    using stat_block_t = vessik::camp::stat_block_t;

    // Used when answers has no "in_battle" entry; such an entry takes precedence over this field.
    bool battle = true;
    vessik::camp::hp_t hp_answer{};
    bool passive_107 = false;
    // Answers by operation name (booleans as 0 and 1).
    std::map<std::string, std::int32_t> answers;
    // Names in call order, repeats included. Plain queries such as in_battle are recorded too, so
    // a comparison of the whole list has to expect them.
    std::vector<std::string> calls;
    std::vector<std::string> notices;  // texts of notice
    std::vector<std::string> logs;     // texts of log
    // What the target previews answer, and the (use, carried use) skill ids
    // each was asked for (0: none).
    vessik::camp::display_request_t preview;
    std::vector<std::pair<std::int32_t, std::int32_t>> previewed;

    bool in_battle() override { return bool_answer("in_battle", battle); }
    // The comma operator records the name, then yields the value; the other one-line overrides
    // with a structured result use the same form.
    vessik::camp::around_t around_player() override { return note("around_player"), around_t{}; }
    // This falls back to true, as does battle_flag_b, while battle_flag_a falls back to false.
    bool status_flag() override { return bool_answer("status_flag", true); }
    bool battle_flag_a() override { return bool_answer("battle_flag_a", false); }
    bool battle_flag_b() override { return bool_answer("battle_flag_b", true); }
    // The result comes from hp_answer; an entry in answers under "hp" has no effect, because this
    // path does not look there.
    vessik::camp::hp_t hp() override { return note("hp"), hp_answer; }
    vessik::camp::gauge_t gauge() override { return note("gauge"), gauge_t{}; }
    vessik::camp::level_info_t level_info() override { return note("level_info"), level_info_t{}; }
    vessik::camp::stat_result_t stats_for(std::int32_t, const item_t*, bool,
                                          std::uint32_t) override {
        return note("stats_for"), stat_result_t{};
    }
    std::vector<std::int32_t> floor_valets() override { return note("floor_valets"), ids(); }
    // Independent of floor_valets, which stays empty: an answer of 2 here does not produce two ids
    // there.
    std::int32_t floor_valet_count() override { return int_answer("floor_valet_count", 0); }
    std::vector<vessik::camp::valet_entry_t> valet_roster() override {
        return note("valet_roster"), std::vector<vessik::camp::valet_entry_t>{};
    }
    // The id is ignored, so one answer holds for all units. The other queries that take an id or
    // an item likewise answer by name alone.
    bool is_unit_alive(std::int32_t) override { return bool_answer("is_unit_alive", false); }
    bool caption(const text_t&, std::shared_ptr<const void>, bool) override {
        return bool_answer("caption", false);
    }
    std::vector<vessik::camp::skill_entry_t> skill_entries() override {
        return note("skill_entries"), std::vector<vessik::camp::skill_entry_t>{};
    }
    std::vector<std::int32_t> unlocks() override { return note("unlocks"), ids(); }
    std::shared_ptr<const void> floor_object_at_player() override {
        return note("floor_object_at_player"), nullptr;
    }
    vessik::camp::display_request_t targets(const skill_t& use) override {
        note("targets");
        // An empty skill is recorded as 0 without asking for its id. Both previews append to the
        // same list, and the second number is 0 here because this one has no carried skill.
        previewed.push_back({use ? use.id() : 0, 0});
        return preview;
    }
    vessik::camp::display_request_t targets_for(const skill_t& use,
                                                const skill_t* carried) override {
        note("targets_for");
        // A null pointer and an empty carried skill both give 0. Skill 12 with nothing carried is
        // recorded as {12, 0}, the same pair targets would add, so the name in calls tells the two
        // apart.
        previewed.push_back(
            {use ? use.id() : 0, carried != nullptr && *carried ? carried->id() : 0});
        return preview;
    }
    text_t label_text(std::int32_t, std::int32_t) override { return note("label_text"), text_t{}; }
    bool can_use_skill(const skill_t&) override { return bool_answer("can_use_skill", false); }
    // Nothing is carried out: actions record their name and return the prepared number, or
    // kNothing without one.
    std::int32_t use_skill(const skill_t&, std::int32_t) override { return action("use_skill"); }
    text_t cost_text(std::int32_t) override { return note("cost_text"), text_t{}; }
    bool is_known(const skill_t&) override { return bool_answer("is_known", false); }
    std::int32_t use_skill_as(const skill_t&, std::int32_t, std::int32_t) override {
        return action("use_skill_as");
    }
    std::int32_t use_item_on(std::int32_t, std::int32_t, std::int32_t) override {
        return action("use_item_on");
    }
    std::int32_t attack(const skill_t&, std::int32_t) override { return action("attack"); }
    bool has_player() override { return bool_answer("has_player", false); }
    bool can_summon(std::int32_t) override { return bool_answer("can_summon", false); }
    bool can_throw(std::int32_t, std::int32_t) override { return bool_answer("can_throw", false); }
    bool can_use_on(std::int32_t, std::int32_t) override {
        return bool_answer("can_use_on", false);
    }
    bool is_usable_here(std::int32_t) override { return bool_answer("is_usable_here", false); }
    bool can_place(std::int32_t, bool) override { return bool_answer("can_place", false); }
    bool can_drop(std::int32_t) override { return bool_answer("can_drop", false); }
    std::int32_t use_item(std::int32_t, const state_t&, const item_t*, const item_t*) override {
        return action("use_item");
    }
    std::int32_t use_item_in_battle(std::int32_t, const state_t&, std::int32_t) override {
        return action("use_item_in_battle");
    }
    std::int32_t use_item_by_player(std::int32_t, std::int32_t, std::int32_t) override {
        return action("use_item_by_player");
    }
    // The flag passed by reference is left as the caller set it, here and in the menu and pick-up
    // actions that take one.
    std::int32_t drop_item(std::int32_t, bool&) override { return action("drop_item"); }
    bool can_use_floor_item(const item_t&) override {
        return bool_answer("can_use_floor_item", false);
    }
    bool can_throw_floor_item(const item_t&) override {
        return bool_answer("can_throw_floor_item", false);
    }
    bool can_pick_up_and_equip(const item_t&) override {
        return bool_answer("can_pick_up_and_equip", false);
    }
    bool can_pick_up(const item_t&) override { return bool_answer("can_pick_up", false); }
    bool can_exchange_belonging(std::int32_t) override {
        return bool_answer("can_exchange_belonging", false);
    }
    bool can_exchange_floor_item(const item_t&) override {
        return bool_answer("can_exchange_floor_item", false);
    }
    bool can_act_on_object(const void*) override { return bool_answer("can_act_on_object", false); }
    std::int32_t use_from_menu(const item_t&, const state_t&, const item_t*,
                               const item_t*) override {
        return action("use_from_menu");
    }
    std::int32_t throw_from_menu(const item_t&, bool&, const state_t&, std::int32_t) override {
        return action("throw_from_menu");
    }
    std::int32_t use_skill_from_menu(const item_t&, std::int32_t, const state_t&) override {
        return action("use_skill_from_menu");
    }
    std::int32_t pick_up_and_equip(const item_t&, bool&, const state_t&) override {
        return action("pick_up_and_equip");
    }
    std::int32_t pick_up(const item_t&, bool&) override { return action("pick_up"); }
    std::int32_t exchange_from_menu(const item_t&, bool&, std::int32_t) override {
        return action("exchange_from_menu");
    }
    std::int32_t act_on_object(const void*) override { return action("act_on_object"); }
    // The text is copied into a string, so a test can read it after the caller's text is gone. The
    // number is not kept.
    void notice(const text_t& text, std::int32_t) override {
        note("notice");
        notices.emplace_back(text.c_str());
    }
    void log(const text_t& text) override {
        note("log");
        logs.emplace_back(text.c_str());
    }
    std::int32_t request(const state_t&, bool) override { return action("request"); }

    vessik::camp::stat_block_t base_stats_of(std::int32_t) override {
        return note("base_stats_of"), stat_block_t{};
    }
    // The block passed in is not handed back; the result is a value-initialised one.
    vessik::camp::stat_block_t passive_stats_of(std::int32_t, const stat_block_t&) override {
        return note("passive_stats_of"), stat_block_t{};
    }
    // The passive_107 field is the fallback, and an entry in answers under this name overrides it.
    bool has_passive_107() override { return bool_answer("has_passive_107", passive_107); }

private:
    void note(const char* name) { calls.emplace_back(name); }
    static std::vector<std::int32_t> ids() { return {}; }
    // Notes the call before the lookup, so it is recorded whether or not an answer was set. The
    // key must match the operation name exactly. Using find leaves the map as the test filled it,
    // where indexing would insert a 0 for a missing name.
    std::int32_t int_answer(const char* name, std::int32_t fallback) {
        note(name);
        const auto found = answers.find(name);
        return found != answers.end() ? found->second : fallback;
    }
    // A nonzero answer counts as true, so 2 and -1 both give true. The fallback passes through as
    // 0 or 1.
    bool bool_answer(const char* name, bool fallback) { return int_answer(name, fallback) != 0; }
    // Shares one fallback among the operations that return a result code: with answers["pick_up"]
    // set to 3, pick_up returns 3 while drop_item still returns kNothing.
    std::int32_t action(const char* name) {
        return int_answer(name, vessik::camp::result::kNothing);
    }
};

}  // namespace data_testing
