// The game data store: saves re-encode only what changed, loads copy bytes
// and decode on first read, and the script variables keep their vectors
// trimmed.
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records/text_table.h"
#include "data/rules/game_style.h"
#include "data/save/script_vars.h"
#include "data/tests/data_test_support.h"
#include "data/tests/fake_battle.h"
#include "platform/win/debug_output.h"
#include "tools/doc_json_reader.h"
#include "vlib/doc_reader.h"

namespace {

using namespace vessik::data;
using bytes_t = std::vector<std::uint8_t>;

class DataStoreTest : public data_test::DataTest {
protected:
    // The store and the counter are global, so both are put back before and after each test.
    // Otherwise values or counter steps of one test would show up in the next.
    void SetUp() override {
        DataTest::SetUp();
        clear_data_store_for_testing();
        set_item_change_counter_for_testing(0);
    }
    void TearDown() override {
        // A test may register a battle that is a local of its body and no longer exists at this
        // point, so the pointer is dropped before the store is cleared.
        set_running_battle(nullptr);
        clear_data_store_for_testing();
        set_item_change_counter_for_testing(0);
        DataTest::TearDown();
    }

    static bytes_t Save() {
        bytes_t out;
        // This function returns a value, and the ASSERT macros of GoogleTest work only in
        // functions returning void, hence EXPECT.
        EXPECT_TRUE(data_save_writer(out));
        return out;
    }
    static bool Load(const bytes_t& bytes) {
        return data_save_reader(bytes.data(), bytes.data() + bytes.size());
    }
    // A store with something in most sections.
    static void Fill() {
        // The reset has to come first because it overwrites script variables and sections that are
        // filled below.
        reset_game_data();
        set_game_style(3, 2, 44, true);
        set_ivalue(3, 500);
        set_fvalue(2, 0.1);
        set_svalue(1, basic_string_t<char>("name", -1));
        sections().pc.change() = {4, 6, 900};
        sections().dvalet.change()[0x22000001] = {3, 3, 10, {0, 1, 2, 3}, 0};
        sections().cvalet.change()[0x22000001] = 2;
        sections().notimport.change() = {1, 2};
        sections().build.change()[9].fields = {1, 2, 3, 4, 5, 6, 7};
        sections().shortcut.change()[2] = {0x21000001, 5};
        sections().kill.change().insert(0x22000009);
        item_t item;
        item.id = 0x21000002;
        item.count_or_owner = 2;
        sections().items.change().items.push_back(item);
        // Status and valet are each cached on their own, so both levels go through change().
        // Marking only the inner one would leave the outer record unaware of the new value.
        status_instance().change().valets[0x22000001].change().hp = 12.5;
        dungeon_instance().change().counter1 = 7;
        dung2_instance().queue = {5};
        // A negative value in the floor's unsigned fields reads back as its
        // low bytes (the saved form keeps it so), so this one is positive.
        dung2_instance().field2 = 0x30;
        result_section() = {1, 2, 3, 1};
        // result_section() hands out a plain reference that can't notice the assignment, so the
        // change is reported by hand. Without it a save could reuse bytes encoded earlier.
        sections().result.mark_changed();
    }
};

TEST_F(DataStoreTest, SaveLoadSaveIsByteIdenticalAndUnreadSectionsAreCopiedBack) {
    Fill();
    const bytes_t first = Save();
    ASSERT_TRUE(Load(first));
    // Nothing was decoded: every cached section writes its loaded bytes.
    EXPECT_FALSE(sections().notimport.decoded());
    EXPECT_EQ(Save(), first);
    // Reading everything changes nothing either.
    EXPECT_EQ(ivalue_at(3), 500);
    EXPECT_EQ(fvalue_at(2), 0.1);
    EXPECT_STREQ(svalue_at(1).c_str(), "name");
    EXPECT_EQ(pc_section(), (pc_record_t{4, 6, 900}));
    EXPECT_EQ(build_section().at(9).fields[6], 7);
    EXPECT_EQ(sections().items.get().items.at(0).count_or_owner, 2);
    EXPECT_EQ(result_section(), (result_record_t{1, 2, 3, 1}));
    // Decoding works in two steps: reading the status record leaves its valets as bytes, and a
    // valet is decoded only by its own get(). The order of these checks matters, since each get()
    // ends the undecoded state.
    EXPECT_FALSE(status_instance().decoded());
    auto& valet = status_instance().get().valets.at(0x22000001);
    EXPECT_FALSE(valet.decoded());
    EXPECT_EQ(valet.get().hp, 12.5);
    EXPECT_EQ(status_instance().get().first, 2147483647);
    EXPECT_EQ(dung2_instance().queue, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(game_style().game_style, 3);
    EXPECT_EQ(game_style().maze_rank, 2);
    EXPECT_EQ(game_style().maze_rank_adjusted, 0);
    // By now the sections read above are decoded, and the output is still the same, so get() alone
    // doesn't mark anything as changed.
    EXPECT_EQ(Save(), first);
}

TEST_F(DataStoreTest, SecondSaveEncodesNothing) {
    Fill();
    const bytes_t first = Save();
    // The first save leaves the encoded bytes in each section, and the second one can reuse them.
    EXPECT_TRUE(sections().ivalue.bytes_valid());
    EXPECT_TRUE(sections().items.bytes_valid());
    EXPECT_EQ(Save(), first);
    // A setter compares first, so storing an equal value keeps the bytes. Only the step from 500
    // to 501 makes them stale and changes the next save.
    set_ivalue(3, 500);  // the value already there
    EXPECT_TRUE(sections().ivalue.bytes_valid());
    set_ivalue(3, 501);
    EXPECT_FALSE(sections().ivalue.bytes_valid());
    EXPECT_NE(Save(), first);
}

TEST_F(DataStoreTest, LoadHandlesAbsentAndUnknownKeys) {
    // A map with only "skill" and "rem", a "dung2" that is no array and an
    // empty "status": the sections are empty bytes marked valid and are
    // written back as empty byte strings; the records stay absent.
    const std::string text = "\x09" + data_test::Text("skill") + data_test::Int(1) +
                             data_test::Text("rem") + data_test::Array({}) +
                             data_test::Text("dung2") + data_test::Int(4) +
                             data_test::Text("status") + std::string("\x0A", 1) + "\x80";
    ASSERT_TRUE(Load(bytes_t(text.begin(), text.end())));
    EXPECT_TRUE(sections().ivalue.bytes_valid());
    EXPECT_TRUE(ivalue_section().empty());
    // Empty bytes still decode, to the default record, whose result is -1 and not 0.
    EXPECT_EQ(result_section().result, -1);
    EXPECT_EQ(sections().status, nullptr);
    EXPECT_EQ(sections().dung2, nullptr);
    const bytes_t saved = Save();
    const std::uint8_t* pos = saved.data();
    const doc_node_t root = doc_open(pos, saved.data() + saved.size(), false);
    ASSERT_TRUE(root.is_object());
    // The key "skill" is not carried over to the new save. The absent records leave out their keys
    // too, while "inf" is written as an array even though the input had none.
    EXPECT_TRUE(root.member("skill").empty());
    EXPECT_TRUE(root.member("status").empty());
    EXPECT_TRUE(root.member("dung2").empty());
    EXPECT_TRUE(root.member("inf").is_array());
    const auto notimport = doc_get_binary(root.member("notimport"));
    ASSERT_TRUE(notimport);
    EXPECT_EQ(notimport->first, notimport->second);
    // The returned pointers lead into the saved buffer itself, so the byte before the data is its
    // header. An empty byte string is the single byte 0x0A, with no length after it.
    EXPECT_EQ(*(notimport->first - 1), 0x0A);
}

TEST_F(DataStoreTest, BattleStateIsSavedOnlyWhenTheBattleWritesIt) {
    struct battle_t final : data_test::FakeBattle {
        bool writes = false;
        // The pair is written before the answer is given, so when the result is false the save has
        // to discard what is already in the map.
        bool write_save(packer_t& map) override {
            map.put_string("turn");
            map.put_int32(3);
            return writes;
        }
    } battle;
    set_running_battle(&battle);
    reset_game_data();
    // Of the four combinations only ready and writes together leave battle bytes. That one runs
    // last, so the section still holds its state for the check after the loops.
    for (const bool ready : {false, true}) {
        for (const bool writes : {false, true}) {
            battle.ready = ready;
            battle.writes = writes;
            ASSERT_TRUE(Load(Save()));
            EXPECT_EQ(sections().battle.empty(), !(ready && writes)) << ready << writes;
        }
    }
    const std::uint8_t* pos = sections().battle.data();
    const doc_node_t state = doc_open(pos, pos + sections().battle.size(), false);
    EXPECT_EQ(doc_get_int(state.member("turn")), 3);
}

TEST_F(DataStoreTest, RootThatIsNotAMapFailsAfterTheReset) {
    Fill();
    // 0x08 opens an array and 0x80 closes it, so this is a well-formed document with the wrong
    // kind of root.
    const bytes_t array = {0x08, 0x80};
    EXPECT_FALSE(Load(array));
    // The 500 stored by Fill() is gone although the load failed: the reset runs before the root is
    // checked. A caller can't rely on the old data after a failed load.
    EXPECT_EQ(ivalue_at(3), 0);
    EXPECT_EQ(ivalue_at(13), 1);
    EXPECT_EQ(sections().dung2, nullptr);
    EXPECT_FALSE(Load({}));
}

TEST_F(DataStoreTest, ResetSetsTheFixedEntriesAndLimits) {
    std::vector<std::string> config = data_test::ConfigElements();
    // The reset copies this value to script variable 14, the closing 3 in the expected vector, so
    // the configuration must be written before reset_game_data() runs.
    config[2] = data_test::Int(3);
    // Entry 15 is a trade rate, never the bag's count.
    config[15] = data_test::Single(1.0f);
    WriteConfig(config);
    reset_game_data();
    EXPECT_EQ(ivalue_section(), (ivalue_vector_t{0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 3}));
    EXPECT_EQ(sections().items.get().limit, kNoItemLimit);
    EXPECT_EQ(sections().strage.get().limit, kNoItemLimit) << "no storage settings: the bag's";
    EXPECT_EQ(sections().delivery.get().limit, kNoItemLimit);
    EXPECT_EQ(game_style().style_valid, 1);
    // A reset section has no valid bytes, so the next save must encode it.
    EXPECT_FALSE(sections().pc.bytes_valid());
}

struct ivalue_step_t {
    std::uint32_t index;
    std::int32_t value;
    ivalue_vector_t expected;
    std::size_t capacity;  // 0: not checked
    std::int32_t counter;  // the item change counter afterwards
};

TEST_F(DataStoreTest, IntegerVariablesGrowAndShrinkAtTheEnd) {
    sections().ivalue.reset();
    // Setting 0 past the end doesn't grow the vector, and clearing the last entry also drops the
    // zeros before it: when entry 15 is cleared, sixteen entries shrink to {9, 4}. The counter
    // runs on across the steps and moves for indexes 0, 15 and 16 but not for 1 and 3. Indexes
    // above the limit change neither vector nor counter. 0xFFFFFFFF is the case where index + 1
    // would wrap to 0 in 32 bits.
    const ivalue_step_t steps[] = {
        {3, 0, {}, 0, 0},
        {3, 7, {0, 0, 0, 7}, 13, 0},
        {3, 0, {}, 0, 0},
        {1, 4, {0, 4}, 0, 0},
        {0, 9, {9, 4}, 0, 1},
        {15, 1, {9, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, 2},
        {16, 2, {9, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}, 0, 3},
        {16, 0, {9, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, 4},
        {15, 0, {9, 4}, 0, 5},
        {kMaxScriptVarIndex + 1, 1, {9, 4}, 0, 5},
        {0xFFFFFFFFu, 1, {9, 4}, 0, 5},
    };
    for (const ivalue_step_t& step : steps) {
        DAT_SetSigned(step.index, step.value);
        EXPECT_EQ(ivalue_section(), step.expected) << step.index << " = " << step.value;
        // The exact capacity of 13 for four entries is pinned, so a change in how the vector
        // reserves room fails here.
        if (step.capacity != 0) {
            EXPECT_EQ(ivalue_section().capacity(), step.capacity);
        }
        EXPECT_EQ(item_change_counter(), step.counter) << step.index;
    }
    // Reading past the end gives 0 and, unlike a write, leaves the size alone.
    EXPECT_EQ(DAT_GetSigned(100), 0);
    EXPECT_EQ(ivalue_section().size(), 2u);
    std::wstring written;
    win::SetDebugOutputSink([&](std::wstring_view text) { written += text; });
    DAT_SetSigned(kMaxScriptVarIndex + 1, 1);
    // The sink refers to a local string, so it must be removed before the test returns.
    win::SetDebugOutputSink({});
    EXPECT_EQ(written, L"set_ivalue: index 1048577 is out of range. --\r\n");
    // Signed and unsigned access share one entry with the same 32 bits, so 0xFFFFFFFF reads back
    // as -1.
    DAT_SetUnsigned(1, 0xFFFFFFFFu);
    EXPECT_EQ(DAT_GetUnsigned(1), 0xFFFFFFFFu);
    EXPECT_EQ(DAT_GetSigned(1), -1);
}

TEST_F(DataStoreTest, ItemChangeCounterSkipsZero) {
    // From -1 the next value would be 0, which is stepped over to 1. From INT32_MAX the counter
    // wraps to INT32_MIN, which plain signed addition doesn't guarantee in C++.
    set_item_change_counter_for_testing(-1);
    invalidate_items();
    EXPECT_EQ(item_change_counter(), 1);
    set_item_change_counter_for_testing(INT32_MAX);
    invalidate_items();
    EXPECT_EQ(item_change_counter(), INT32_MIN);
}

TEST_F(DataStoreTest, RealAndTextVariablesDropTrailingEmptyEntries) {
    sections().fvalue.reset({1.0, 0.0, 2.0});
    DAT_SetReal(5, 0.0);
    EXPECT_EQ(fvalue_section().size(), 3u);
    // Clearing entry 2 also takes the 0.0 at entry 1 with it, so one write shrinks the vector from
    // three entries to one.
    DAT_SetReal(2, 0.0);
    EXPECT_EQ(fvalue_section(), (fvalue_vector_t{1.0}));
    EXPECT_EQ(DAT_GetReal(9), 0.0);
    DAT_SetReal(kMaxScriptVarIndex + 1, 1.0);
    EXPECT_EQ(fvalue_section().size(), 1u);

    DAT_SetString(0, "a");
    DAT_SetString(3, "d");
    EXPECT_EQ(svalue_section().size(), 4u);
    // Entries 1 and 2 were only filled in as empty strings when entry 3 was set, so they go
    // together with it.
    DAT_SetString(3, "");
    EXPECT_EQ(svalue_section().size(), 1u);
    EXPECT_STREQ(DAT_GetString(0), "a");
    EXPECT_STREQ(DAT_GetString(7), "");
    DAT_SetString(kMaxScriptVarIndex + 1, "x");
    EXPECT_EQ(svalue_section().size(), 1u);

    // Writing what is there already leaves the section's bytes valid.
    sections().svalue.bytes();
    DAT_SetString(0, "a");
    DAT_SetString(4, "");
    // A null pointer counts as an empty string. Past the end that is no change, but on entry 0 it
    // clears the text, empties the vector and makes the bytes stale.
    DAT_SetString(4, nullptr);
    EXPECT_TRUE(sections().svalue.bytes_valid());
    DAT_SetString(0, nullptr);
    EXPECT_FALSE(sections().svalue.bytes_valid());
    EXPECT_TRUE(svalue_section().empty());
}

TEST_F(DataStoreTest, CvaletBytesComeFromTheDocumentsMap) {
    // The map is stored as a flat array in which each key is followed by its value, so 7 and 2
    // become the one pair {7, 2}. The byte 0x14 stands before each of these small integers.
    const bytes_t cvalet = {0x08, 0x14, 0x07, 0x14, 0x02, 0x80};  // [7, 2]
    packer_t map(packer_t::root_t::map);
    map.put_string("cvalet");
    map.put_binary(cvalet);
    const bytes_t document = map.finish();
    // The loader gets the whole document and looks up the key itself. The bytes are checked as
    // valid before get(), so they come straight from the document and not from encoding.
    load_cvalet(open_section_document(document));
    EXPECT_TRUE(sections().cvalet.bytes_valid());
    EXPECT_EQ(sections().cvalet.get(), (id_value_map_value_t{{7, 2}}));
    EXPECT_EQ(sections().cvalet.bytes(), cvalet);
    // Without the key the section holds empty valid bytes.
    load_cvalet(open_section_document(bytes_t{0x09, 0x80}));
    EXPECT_TRUE(sections().cvalet.get().empty());
    EXPECT_TRUE(sections().cvalet.bytes().empty());
}

TEST_F(DataStoreTest, ToNameReadsTheNameGroupOfTheTextTable) {
    bytes_t texts;
    std::string error;
    ASSERT_TRUE(json_to_doc(R"({"1": {"5": "Ren"}, "0": {"6": "menu"}})", json_to_doc_options_t{},
                            texts, error))
        << error;
    WriteLoose("data/btText.dat", std::string(texts.begin(), texts.end()));
    // A table loaded earlier would hide the new file, so it is dropped and the next lookup reads
    // this one. The unload at the end keeps these texts from later tests.
    text_table().unload();
    // Names come from group "1". Id 6 exists only in group "0", so it gives an empty string, as
    // does an id found in no group.
    EXPECT_STREQ(DAT_ToName(5), "Ren");
    EXPECT_STREQ(DAT_ToName(6), "");  // another group's id
    EXPECT_STREQ(DAT_ToName(0), "");
    text_table().unload();
}

}  // namespace
