// The text table read from "btText" documents, and its lookups.
#include "data/records/text_table.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "data/tests/text_document.h"
#include "vlib/tests/vlib_test_support.h"

namespace {

using vessik::data::text_table_t;

// Checks how a text table turns a JSON-described document into texts found by group, id and
// alternative index. Each test writes data/btText.dat and then makes its own table, whose first
// lookup performs the load. A load, successful or failed, stays in force until unload, so
// rewriting the file alone changes nothing. Warnings are checked through the log the fixture
// captures.
class TextTableTest : public vlib_test::VlibTest {
protected:
    void WriteTexts(const std::string& json) {
        WriteLoose("data/btText.dat", data_test::TextDocument(json));
    }

    // Copies the characters out, so the result can be compared after the table is unloaded or
    // replaced.
    static std::string Text(text_table_t& table, int group, int id, int index = 0) {
        return table.get_variant(group, id, index).c_str();
    }
};

struct Lookup {
    int group, id, index;
    std::string expected;
};

// A document, the lookups made in it and the exact log text the load must leave. An empty log text
// is a check too: it demands silence.
struct LoadCase {
    const char* name;
    std::string json;
    std::vector<Lookup> lookups;
    std::wstring log;  // the warnings, each ended by CR LF
};

TEST_F(TextTableTest, EntriesLoadAsTheDocumentSays) {
    const std::wstring kWarning = L"battle/btText(-1): warning: ";
    // Some rows need tracing. A null at the start of an array reads "null", but later in the array
    // it is an empty text that keeps its index. Keys "5", "05" and "005" are all id 5: the two
    // arrays line up as a, b, c, d, and the single text "e" then takes index 0. The key "abc" has
    // no leading digits and counts as 0. An empty object is refused as a group just as a string
    // is, hence two warnings in that row.
    const std::vector<LoadCase> cases = {
        {"single text and one alternative",
         R"({"1": {"5": "sword", "6": ["shield"]}})",
         {{1, 5, 0, "sword"}, {1, 6, 0, "shield"}, {1, 6, 1, ""}, {1, 7, 0, ""}, {2, 5, 0, ""}},
         L""},
        {"three alternatives in file order",
         R"({"0": {"3": ["a", "b", "c"]}})",
         {{0, 3, 0, "a"}, {0, 3, 1, "b"}, {0, 3, 2, "c"}, {0, 3, 3, ""}, {0, 3, -1, ""}},
         L""},
        {"nil alternative is empty at its index",
         R"({"0": {"3": ["a", null, 7]}})",
         {{0, 3, 0, "a"}, {0, 3, 1, ""}, {0, 3, 2, "7"}},
         L""},
        {"nil first element reads null",
         R"({"0": {"3": [null, "b"]}})",
         {{0, 3, 0, "null"}, {0, 3, 1, "b"}},
         L""},
        {"empty array leaves no entry",
         R"({"0": {"3": [], "4": "d"}})",
         {{0, 3, 0, ""}, {0, 4, 0, "d"}},
         L""},
        {"numeric, nil and object values are refused",
         R"({"0": {"3": 12, "4": null, "5": {"x": "y"}, "6": "kept"}})",
         {{0, 3, 0, ""}, {0, 6, 0, "kept"}},
         kWarning + L"btText unknown value type. 3\r\n" + kWarning +
             L"btText unknown value type. 4\r\n" + kWarning + L"btText unknown value type. 5\r\n"},
        {"keys read as leading decimal numbers",
         R"({"12abc": {" -7": "minus", "+8x": "plus"}, "abc": {"1": "zero"}})",
         {{12, -7, 0, "minus"}, {12, 8, 0, "plus"}, {0, 1, 0, "zero"}},
         L""},
        {"repeated id replaces the text and adds alternatives",
         R"({"1": {"5": ["a", "b"], "05": ["c", "d"], "005": "e"}})",
         {{1, 5, 0, "e"}, {1, 5, 1, "b"}, {1, 5, 2, "c"}, {1, 5, 3, "d"}},
         L""},
        {"groups that are not objects are skipped",
         R"({"1": "text", "2": {}, "3": {"1": "ok"}})",
         {{1, 0, 0, ""}, {3, 1, 0, "ok"}},
         kWarning + L"btText unknown group type.\r\n" + kWarning +
             L"btText unknown group type.\r\n"},
        {"array root", R"(["a"])", {{0, 0, 0, ""}}, kWarning + L"btText unknown root type.\r\n"},
        {"empty root", R"({})", {{0, 0, 0, ""}}, kWarning + L"btText unknown root type.\r\n"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTexts(c.json);
        // The log keeps growing over the cases, so only what follows this position belongs to the
        // current one.
        const std::size_t logged = Log().size();
        // A new table has its load pending, so no unload is needed between cases; the first lookup
        // below reads the file.
        text_table_t table;
        for (const Lookup& l : c.lookups) {
            EXPECT_EQ(Text(table, l.group, l.id, l.index), l.expected)
                << l.group << ":" << l.id << "#" << l.index;
        }
        // Compared only after the lookups, since the load that writes the warnings happens in the
        // first of them.
        EXPECT_EQ(Log().substr(logged), c.log);
    }
}

TEST_F(TextTableTest, MissingFileIsReportedOnceUntilUnload) {
    text_table_t table;
    EXPECT_EQ(Text(table, 0, 1), "");
    EXPECT_EQ(Text(table, 0, 2), "");
    const std::wstring log = Log();
    EXPECT_NE(log.find(L"File not found."), std::wstring::npos);
    const std::wstring kLine = L"battle/btText(-1): warning: btText load error.\r\n";
    // Must hold before the next check: if the line were absent, both searches would return npos
    // and compare equal.
    ASSERT_NE(log.find(kLine), std::wstring::npos);
    EXPECT_EQ(log.find(kLine), log.rfind(kLine)) << "a failed load is not retried";

    WriteTexts(R"({"0": {"1": "back"}})");
    // The file exists now, but the failed load still counts as done, so the table stays empty
    // until unload.
    EXPECT_EQ(Text(table, 0, 1), "");
    table.unload();
    // Unload only marks the load as due; the lookup on the next line carries it out and clears the
    // mark.
    EXPECT_TRUE(table.load_pending());
    EXPECT_EQ(Text(table, 0, 1), "back");
    EXPECT_FALSE(table.load_pending());
}

TEST_F(TextTableTest, UnloadReadsTheFileAnewAndKeepsNothing) {
    WriteTexts(R"({"0": {"1": "old", "2": ["x", "y"]}})");
    text_table_t table;
    // Held by value, because the text is read again after the table has been emptied.
    const basic_string_t<char> held = table.get(0, 1);
    EXPECT_EQ(std::string(held.c_str()), "old");
    WriteTexts(R"({"0": {"1": "new"}})");
    EXPECT_EQ(Text(table, 0, 1), "old") << "one read per load";
    table.unload();
    EXPECT_EQ(Text(table, 0, 1), "new");
    // The first document had "y" here. An alternative left over from it would show that unload had
    // kept something.
    EXPECT_EQ(Text(table, 0, 2, 1), "");
    EXPECT_EQ(std::string(held.c_str()), "old") << "a held text outlives the unload";
}

TEST_F(TextTableTest, EqualTextsShareOneBlock) {
    WriteTexts(R"({"1": {"1": "slime", "2": ["slime", "slime"]}, "3": {"9": "slime"}})");
    text_table_t table;
    const basic_string_t<char>& first = table.get(1, 1);
    // Compares the addresses of the characters, not their contents, so it holds only if equal
    // texts share storage, across ids, alternatives and groups.
    EXPECT_EQ(first.c_str(), table.get_variant(1, 2, 1).c_str());
    EXPECT_EQ(first.c_str(), table.get(3, 9).c_str());
}

TEST_F(TextTableTest, ThreadsThatFindTheLoadPendingLoadOnce) {
    WriteTexts(R"({"0": {"1": "once"}})");
    text_table_t table;
    std::vector<std::thread> threads;
    // Each thread may be the one that finds the load pending. The lambda refers to the local
    // table, so the joins below must finish before the table goes away.
    for (int k = 0; k < 4; ++k) threads.emplace_back([&table] { table.get(0, 1); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(Text(table, 0, 1), "once");
    // With a valid document, racing loads must not leave any warning behind either.
    EXPECT_EQ(Log(), L"");
}

}  // namespace
