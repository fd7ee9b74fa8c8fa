// The figure data table: kinds, options, motions, timing marks and events as
// the data file gives them, and the shared table's life.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "figure/figure_events.h"
#include "figure/figure_table.h"
#include "figure/tests/figure_test_support.h"
#include "vlib/doc_reader.h"

namespace figure_testing {
namespace {

using puppet::figure_record_t;
using puppet::figure_table_t;

// Reads a document written from `json` into `table`.
void Read(figure_table_t& table, const std::string& json) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A failed assertion leaves only this helper, not the calling test, which then goes on with
    // the table as it was.
    ASSERT_TRUE(json_to_doc(json, {}, bytes, error)) << error;
    const std::uint8_t* pos = bytes.data();
    const doc_node_t root = doc_open(pos, bytes.data() + bytes.size(), false);
    // Reading adds to the table and does not empty it first: the options test reads a second
    // document and still finds a figure from the first.
    puppet::read_figure_table(table, root);
}

// A missing figure is reported as a failure, and an empty record is returned so that the caller
// can go on without dereferencing null.
const figure_record_t& Record(const figure_table_t& table, std::uint32_t kind,
                              const std::string& name) {
    const figure_record_t* record = table.find(kind, name);
    EXPECT_NE(record, nullptr) << name;
    static const figure_record_t kNone;
    return record != nullptr ? *record : kNone;
}

// Covers how top-level keys become kinds. The keys m, s and a are found under their capitals, x
// stays as it is, and the longer key and the value that is no object add nothing.
TEST(FigureTableTest, KindKeysGiveKindsAndTheirFlagsOnlyToFiguresWithMotions) {
    figure_table_t table;
    Read(table, R"({"m": {"ship": {"RUN": [[8, "RUN"]]}, "crate": {".l": ["a"]}},
                    "s": {"imp": {"STAND": [[8, "STAND"]]}},
                    "a": {"doll": {"WALK": [[8, "WALK"]]}},
                    "x": {"odd": {"GO": [[8, "GO"]]}},
                    "long": {"skipped": {"GO": [[8, "GO"]]}},
                    "q": "not an object"})");
    struct Case {
        std::uint32_t kind;
        const char* name;
        std::int32_t name_style, model_flag;
    };
    // The crate has an option but no motion, so its model_flag stays 0 while the ship's is 1.
    // Kinds S and A set name_style instead.
    const Case cases[] = {
        {'M', "ship", 0, 1}, {'M', "crate", 0, 0}, {'S', "imp", 1, 0},
        {'A', "doll", 1, 0}, {'x', "odd", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const figure_record_t& record = Record(table, c.kind, c.name);
        EXPECT_EQ(record.name_style, c.name_style);
        EXPECT_EQ(record.model_flag, c.model_flag);
    }
    // A longer key must not be taken by its first letter.
    EXPECT_EQ(table.find('l', "skipped"), nullptr);
    EXPECT_EQ(table.figures.size(), 4u);  // M, S, A and x
}

// Keys with a leading dot hold options. Each figure tries another form: lists with unusable
// entries, single values in place of lists, and values that leave the option unset.
TEST(FigureTableTest, OptionsKeepWhatTheyStoreAndDropWhatTheyClear) {
    figure_table_t table;
    Read(table, R"({"s": {
        "kept": {".l": ["root", 7, "tip"], ".s": [1, "x", 2], ".a": [3, -1, -1],
                 ".r": [1, 2, "tex"]},
        "one": {".l": "hand", ".s": 4, ".a": 5, ".r": [1, 2, "blade", 3, 2.5]},
        "none": {".a": [-1], ".r": [1]},
        "patterns": {".f": ["skin", "a", ["b", [[0.1, 0, 1], [0, 2], ["x", 3]]], [["c"], []], 7,
                             ["d"]]}}})");
    // Entries of the wrong type are dropped and the rest keep their order: 7 is no name, "x" is no
    // index, and each -1 is left out of the accessory list.
    const figure_record_t& kept = Record(table, 'S', "kept");
    EXPECT_EQ(kept.locater_names, (std::vector<std::string>{"root", "tip"}));
    EXPECT_EQ(kept.shadow_anchors, (std::vector<std::int32_t>{1, 2}));
    ASSERT_TRUE(kept.accessory_anchors);
    EXPECT_EQ(*kept.accessory_anchors, (std::vector<std::int32_t>{3}));
    ASSERT_TRUE(kept.locus_def);
    EXPECT_EQ(kept.locus_def->first_anchor, 1);
    EXPECT_EQ(kept.locus_def->second_anchor, 2);
    EXPECT_EQ(kept.locus_def->texture, "tex");
    // The data gives only two anchors and a texture, so mode and repeat show their defaults.
    EXPECT_EQ(kept.locus_def->mode, 0);
    EXPECT_EQ(kept.locus_def->repeat, 1.0f);

    // A bare value reads like a list of one, and the longer ".r" fills in mode 3 and repeat 2.5.
    const figure_record_t& one = Record(table, 'S', "one");
    EXPECT_EQ(one.locater_names, (std::vector<std::string>{"hand"}));
    EXPECT_EQ(one.shadow_anchors, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(*one.accessory_anchors, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(one.locus_def->mode, 3);
    EXPECT_EQ(one.locus_def->repeat, 2.5f);

    // A list holding nothing but -1 leaves the accessory option unset, not set to an empty list,
    // and a ".r" of one element makes no record.
    const figure_record_t& none = Record(table, 'S', "none");
    EXPECT_FALSE(none.accessory_anchors);
    EXPECT_FALSE(none.locus_def);

    // A later ".r" of one element clears the record an earlier one made.
    Read(table, R"({"s": {"kept": {".r": [1]}}})");
    EXPECT_FALSE(Record(table, 'S', "kept").locus_def);

    const figure_record_t& patterns = Record(table, 'S', "patterns");
    ASSERT_TRUE(patterns.pattern_defs);
    EXPECT_EQ(patterns.pattern_defs->material, "skin");
    // "a" one image; the sequence of "b" keeps the frames of its positive
    // group; [["c"], []] has no frame and 7 is no text: both dropped; ["d"]
    // is too short to be a sequence.
    const auto& entries = patterns.pattern_defs->entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, 1);
    EXPECT_EQ(entries[0].image, "a");
    EXPECT_EQ(entries[1].kind, 0);
    EXPECT_EQ(entries[1].images, (std::vector<std::string>{"b"}));
    // Each group starts with its time and goes on with image indices, and each index becomes a
    // pair with that time. So [0.1, 0, 1] gives two pairs, while the group with time 0 and the one
    // with a text time give none.
    EXPECT_EQ(entries[1].frames,
              (std::vector<std::pair<double, std::int32_t>>{{0.1, 0}, {0.1, 1}}));
}

// Covers the step lists, in their short and ".A" forms, and the timing marks, including values
// that are missing or of the wrong type.
TEST(FigureTableTest, MotionStepsAndTimingMarksAreReadWithTheirDefaults) {
    figure_table_t table;
    Read(table, R"({"s": {"imp": {
        "RUN": [[9, 0.5, "RUN"]],
        "ALL": {".A": [["text", 1], 5, [15, 0.25, 3, 0.5, "ALL"], [2147483656, "TOP"], [1]],
                ".L": 0.2, ".H": 0.3, ".P": 1.5},
        "BACK": {".L": -0.2, ".H": 0.3, ".D": "no"},
        "DEEP": {".H": 0.3, ".D": 0.4, ".Z": 1, ".P": "x"}}}})");
    const figure_record_t& imp = Record(table, 'S', "imp");

    const auto& run = *imp.motions.at("RUN");
    ASSERT_TRUE(run.timing->parts);
    ASSERT_EQ(run.timing->parts->size(), 1u);
    // Flags 9 are 8 for the motion name plus 1 for the duration, so both values follow in the
    // data. A step with flags 8 carries the name alone.
    const puppet::anime_part_t& step = run.timing->parts->front();
    EXPECT_EQ(step.flags, 9u);
    EXPECT_EQ(step.duration, 0.5);
    EXPECT_EQ(step.motion, "RUN");

    const auto& all = *imp.motions.at("ALL");
    const auto& steps = *all.timing->parts;
    ASSERT_EQ(steps.size(), 3u);  // the text step and the bare number are skipped
    EXPECT_EQ(steps[0].flags, 15u);
    EXPECT_EQ(steps[0].duration, 0.25);  // wait and count share one place in the data
    EXPECT_EQ(steps[0].count, 3);
    EXPECT_EQ(steps[0].start, 0.5);
    EXPECT_EQ(steps[0].motion, "ALL");
    // 2147483656 is 0x80000008, so 8 remains without the top bit.
    EXPECT_EQ(steps[1].flags, 8u);  // bit 31 cleared
    EXPECT_EQ(steps[1].motion, "TOP");
    // Flag 1 announces a duration that the data does not give, so it reads as 0.
    EXPECT_EQ(steps[2].flags, 1u);
    EXPECT_EQ(steps[2].duration, 0.0);
    EXPECT_DOUBLE_EQ(all.timing->l_time, 0.2);
    // A positive ".L" is added to ".H": 0.2 + 0.3 = 0.5.
    EXPECT_DOUBLE_EQ(all.timing->h_time, 0.5);
    EXPECT_TRUE(all.timing->has_hd);
    EXPECT_EQ(all.p_value, 1.5f);

    // A negative ".L" is stored without its sign and not added, so h_time stays 0.3 here.
    const auto& back = *imp.motions.at("BACK");
    EXPECT_DOUBLE_EQ(back.timing->l_time, 0.2);
    EXPECT_DOUBLE_EQ(back.timing->h_time, 0.3);
    // The text value leaves the mark at NaN, which stands for not given. NaN does not equal
    // itself, so the check needs isnan.
    EXPECT_TRUE(std::isnan(back.timing->d_time));

    const auto& deep = *imp.motions.at("DEEP");
    EXPECT_DOUBLE_EQ(deep.timing->d_time, 0.4);
    EXPECT_TRUE(std::isnan(deep.p_value));
}

// Twelve entries go in and eight come out. Those starting with 3 or 9, the one without a time and
// the one whose time is a text are skipped without stopping the rest.
TEST(FigureTableTest, EventsAreReadByKindAndUnknownOnesSkipped) {
    figure_table_t table;
    Read(table, R"({"s": {"imp": {"HIT": {".E": [
        [2, 0.25, 1, 2.0], [2, 0.25, 1, 2.0, true], [3, 0.1], [9, 0.1], [0], [1, "x", 4],
        [0, 0.5, "se_hit"], [1, 0.5, 7, 2.5], [4, 0.75, 1, -1, 2], [5, 0.75, 2],
        [6, 1.0, -1], [6, 1.0, 0, 2.0, 4278190335, 0.5, 3, 0.25, 4, 1.0, 1.5, 0, "trail", 5, 2.0]]}}}})");
    const auto& events = Record(table, 'S', "imp").motions.at("HIT")->events;
    // Copied into a vector so the checks can go by index. The pointers are borrowed from the
    // events, which the table must keep alive. Events with equal times are expected in the order
    // of the data, such as the sound before the callback at 0.5.
    std::vector<std::pair<double, const puppet::event_t*>> list;
    for (const auto& [time, event] : events) list.emplace_back(time, event.get());
    ASSERT_EQ(list.size(), 8u);

    const auto* smoke = dynamic_cast<const puppet::smoke_t*>(list[0].second);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(list[0].first, 0.25);
    EXPECT_EQ(smoke->frame, 1);
    EXPECT_EQ(smoke->scale, 2.0f);
    EXPECT_FALSE(smoke->alternative);
    EXPECT_TRUE(dynamic_cast<const puppet::smoke_t*>(list[1].second)->alternative);

    const auto* sound = dynamic_cast<const puppet::sound_t*>(list[2].second);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->name, "se_hit");
    EXPECT_EQ(sound->volume, 1.0f);  // no volume given
    const auto* callback = dynamic_cast<const puppet::callback_t*>(list[3].second);
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->id, 7);
    EXPECT_EQ(callback->value, 2.5);

    const auto* show = dynamic_cast<const puppet::show_accessory_t*>(list[4].second);
    ASSERT_NE(show, nullptr);
    // The -1 between the two indices is dropped.
    EXPECT_EQ(show->indices, (std::vector<std::int32_t>{1, 2}));
    ASSERT_NE(dynamic_cast<const puppet::hide_accessory_t*>(list[5].second), nullptr);

    // This entry gives only its time and slot, so everything below is a default. Slot -1 is kept
    // as it is, unlike the -1 in an accessory list.
    const auto* plain = dynamic_cast<const puppet::begin_locus_t*>(list[6].second);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->slot, -1);
    const puppet::locus_param_t defaults;
    EXPECT_EQ(plain->param->life, defaults.life);
    EXPECT_EQ(plain->param->colour, 0xFFFFFFFFu);
    EXPECT_EQ(plain->param->alpha, 1.0f);
    EXPECT_EQ(plain->param->fade_curve, 20);
    EXPECT_EQ(plain->param->fade_time, 0.5);
    EXPECT_EQ(plain->param->grow_curve, 20);
    EXPECT_EQ(plain->param->grow_time, 0.5);
    EXPECT_EQ(plain->param->grow_factor, 1.0f);
    EXPECT_EQ(plain->param->steps, 60);
    EXPECT_TRUE(plain->param->texture.empty());
    // Mode and repeat stay unset instead of taking a number, so a reader can tell them from given
    // values.
    EXPECT_FALSE(plain->param->mode);
    EXPECT_FALSE(plain->param->repeat);

    const auto* full = dynamic_cast<const puppet::begin_locus_t*>(list[7].second);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->slot, 0);
    EXPECT_EQ(full->param->life, 2.0);
    // 4278190335 in the data is 0xFF0000FF, a value too large for a signed 32-bit integer.
    EXPECT_EQ(full->param->colour, 0xFF0000FFu);
    EXPECT_EQ(full->param->alpha, 0.5f);
    EXPECT_EQ(full->param->fade_curve, 3);
    EXPECT_EQ(full->param->fade_time, 0.25);
    EXPECT_EQ(full->param->grow_curve, 4);
    EXPECT_EQ(full->param->grow_time, 1.0);
    EXPECT_EQ(full->param->grow_factor, 1.5f);
    EXPECT_EQ(full->param->steps, 1);  // 0 in the data
    EXPECT_EQ(full->param->texture, "trail");
    EXPECT_EQ(full->param->mode, 5);
    EXPECT_EQ(full->param->repeat, 2.0f);
}

class SharedFigureTableTest : public FigureTest {};

// The second file differs from the first, so the figure found tells which read a table came from.
TEST_F(SharedFigureTableTest, TheTableIsSharedWhileHeldAndReadAgainAfterTheLastHolderLetsGo) {
    WritePuppet(R"({"s": {"imp": {"RUN": [[8, "RUN"]]}}})");
    // Not const, because the test has to let go of this holder later.
    std::shared_ptr<figure_table_t> first = figure_table_t::get();
    ASSERT_NE(first->find('S', "imp"), nullptr);
    EXPECT_EQ(figure_table_t::get(), first);

    WritePuppet(R"({"s": {"elf": {"RUN": [[8, "RUN"]]}}})");
    EXPECT_EQ(figure_table_t::get()->find('S', "elf"), nullptr);  // still the first read
    // The pointer returned in the check above ended with that statement, so this drops the last
    // holder and the next get reads the file again.
    first.reset();
    const std::shared_ptr<figure_table_t> second = figure_table_t::get();
    EXPECT_NE(second->find('S', "elf"), nullptr);
    EXPECT_EQ(second->find('S', "imp"), nullptr);
}

// No file is written here. The result is dereferenced at once, so get must still hand out a table,
// not null.
TEST_F(SharedFigureTableTest, AMissingFileGivesAnEmptyTable) {
    EXPECT_TRUE(figure_table_t::get()->figures.empty());
}

}  // namespace
}  // namespace figure_testing
