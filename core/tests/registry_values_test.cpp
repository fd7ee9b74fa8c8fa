// Registry values: key paths, sizes by type, defaults that are not written,
// the window colour and the key assignment.
#include "core/registry_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "core/log.h"
#include "platform/win/folders.h"
#include "platform/win/registry.h"

namespace {

// Exercises the functions that write, read, probe and delete single registry values, and the two
// settings built on them, the window colour and the key assignment. Most behaviours are labelled
// lambdas in one table, run by a parameterised test so that each gets its own set-up and
// tear-down; the two that inject write faults are fixture tests of their own. Results are checked
// through the module's own readers or through Stored, which opens the full key path in the win
// layer, so that a path mistake shared by writer and reader would still show.
class RegistryValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting the store does not erase what was written: ValuesSurviveReopeningTheStore
        // calls the same function between its writes and its reads and still finds every value.
        win::ResetRegistryStoreForTesting();
        reset_registry_values_for_testing();
    }
    void TearDown() override {
        win::ResetRegistryStoreForTesting();
        reset_registry_values_for_testing();
    }
};

// The raw bytes stored at a full key path, or "missing".
std::string Stored(const wchar_t* path, const char* name) {
    win::RegistryKey key = 0;
    if (win::RegOpenKey(win::kHkeyCurrentUser, path, win::RegistryAccess::kRead, &key) != 0)
        return "missing";
    // The size goes in as the buffer's capacity and comes back as the value's length, so the
    // returned string keeps embedded and final zeros. A failed query reads as "missing" just like
    // an absent key, so expected values have to fit these 64 bytes.
    char buffer[64];
    win::Dword size = sizeof buffer;
    const win::Long result = win::RegQueryValue(key, name, nullptr, buffer, &size);
    win::RegCloseKey(key);
    return result == 0 ? std::string(buffer, size) : "missing";
}

// Gives the four bytes of a value as the store holds them, lowest first: 0x1B becomes 1B 00 00 00.
// The braces pick the character-list constructor, so zero bytes count and the length is 4 for
// every value.
std::string Dword(win::Dword value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
}

// The label becomes part of the googletest name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct Case {
    const char* label;
    std::function<void()> run;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// a failing parameter then prints as its label instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.label;
}

class RegistryValuesCases : public RegistryValuesTest,
                            public ::testing::WithParamInterface<Case> {};

// A failing ASSERT inside a lambda returns from that lambda only. That still ends the case,
// because nothing follows the call here.
TEST_P(RegistryValuesCases, Behaves) {
    GetParam().run();
}

// The key used when no section is given; a section such as main is a subkey of it.
constexpr const wchar_t* kProductKey = L"Software\\TarnwickWorks\\solvenk_1_trial";

const Case kCases[] = {
    {"SzWithSizeZeroKeepsItsZero",
     [] {
         // Size 0 means that the size comes from the type. For a string that is its length plus
         // the terminator, so "abc" is stored as 4 bytes.
         ASSERT_EQ(
             write_registry_value(L"main", win::kHkeyCurrentUser, "Name", win::kRegSz, "abc", 0),
             1);
         EXPECT_EQ(Stored(L"Software\\TarnwickWorks\\solvenk_1_trial\\main", "Name"),
                   std::string("abc\0", 4));
     }},
    {"SizesFromTheType",
     [] {
         EXPECT_EQ(registry_value_size(win::kRegExpandSz, "%A%"), 4u);
         EXPECT_EQ(registry_value_size(win::kRegDword, nullptr), 4u);
         EXPECT_EQ(registry_value_size(win::kRegDwordBigEndian, nullptr), 4u);
         // The strings take 3 and 2 bytes with their terminators and the closing zero adds 1,
         // which makes 6. An empty list still needs its two zeros.
         EXPECT_EQ(registry_value_size(win::kRegMultiSz, "ab\0c\0\0"), 6u);
         EXPECT_EQ(registry_value_size(win::kRegMultiSz, "\0\0"), 2u);
         EXPECT_EQ(registry_value_size(win::kRegQword, nullptr), 8u);
         // Binary data carries no length of its own, so its size cannot be derived and callers
         // must pass one, as the KeyCustom writes do.
         EXPECT_EQ(registry_value_size(win::kRegBinary, "abc"), 0u);
         EXPECT_EQ(registry_value_size(win::kRegSz, nullptr), 0u);
     }},
    {"LongerValueFailsWholeAndLeavesSizeAtZero",
     [] {
         ASSERT_EQ(write_registry_value(L"main", win::kHkeyCurrentUser, "Q", win::kRegQword,
                                        "12345678", 0),
                   1);
         // The dashes would reveal a partial copy. The stored value has 8 bytes and the capacity
         // given is 4, so nothing at all may be copied.
         char buffer[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
         // Size is purely an output, since the capacity is the argument before it; 77 is there to
         // show that a failed read overwrites it with 0.
         win::Dword size = 77;
         EXPECT_EQ(read_registry_value(L"main", win::kHkeyCurrentUser, "Q", buffer, 4, &size), 0);
         EXPECT_EQ(size, 0u);
         EXPECT_EQ(std::string(buffer, 8), "--------");
         // Size 0 is a capacity of 0, never "no limit".
         EXPECT_EQ(read_registry_value(L"main", win::kHkeyCurrentUser, "Q", buffer, 0, &size), 0);
         EXPECT_EQ(read_registry_value(L"main", win::kHkeyCurrentUser, "Q", buffer, 8, &size), 1);
         EXPECT_EQ(size, 8u);
         EXPECT_EQ(std::string(buffer, 8), "12345678");
         EXPECT_EQ(read_registry_value(L"main", win::kHkeyCurrentUser, "Q", buffer, 8, nullptr), 1);
     }},
    {"RootMinusTwoAddressesCommon",
     [] {
         // The same section and name get 7 under the product key and 5 under Common, so any mixing
         // of the two roots gives the wrong number.
         ASSERT_EQ(write_registry_dword(7, L"v1_font", "Face"), 1);
         ASSERT_EQ(write_registry_value(L"v1_font", kRegistryRootCommon, "Face", win::kRegDword,
                                        "\5\0\0\0", 0),
                   1);
         EXPECT_EQ(Stored(L"Software\\TarnwickWorks\\Common\\v1_font", "Face"), Dword(5));
         win::Dword value = 0;
         ASSERT_EQ(read_registry_value(L"v1_font", kRegistryRootCommon, "Face", &value, 4, nullptr),
                   1);
         EXPECT_EQ(value, 5u);
         ASSERT_EQ(
             read_registry_value(L"v1_font", win::kHkeyCurrentUser, "Face", &value, 4, nullptr), 1);
         EXPECT_EQ(value, 7u);
         // Only the Common copy may go; the last check of this case finds the product's value
         // still there.
         EXPECT_EQ(delete_registry_value(kRegistryRootCommon, L"v1_font", "Face"), 1);
         EXPECT_EQ(Stored(L"Software\\TarnwickWorks\\Common\\v1_font", "Face"), "missing");
         EXPECT_EQ(registry_value_exists(L"v1_font", "Face"), 1);
     }},
    {"EmptyOrNullSectionIsTheProductKey",
     [] {
         ASSERT_EQ(write_registry_dword(1, nullptr, "SafetyQuit"), 1);
         EXPECT_EQ(Stored(kProductKey, "SafetyQuit"), Dword(1));
         // Writes 2 over the 1 stored through the null section, which shows that both spellings
         // address one value.
         ASSERT_EQ(write_registry_dword(2, L"", "SafetyQuit"), 1);
         EXPECT_EQ(Stored(kProductKey, "SafetyQuit"), Dword(2));
         EXPECT_EQ(registry_value_exists(nullptr, "SafetyQuit"), 1);
     }},
    {"SectionAndNameIgnoreCase",
     [] {
         ASSERT_EQ(write_registry_dword(42, L"main", "StaffSkip"), 1);
         win::Dword value = 0;
         ASSERT_EQ(
             read_registry_value(L"Main", win::kHkeyCurrentUser, "staffskip", &value, 4, nullptr),
             1);
         EXPECT_EQ(value, 42u);
         EXPECT_EQ(registry_value_exists(L"MAIN", "StaffSkip"), 1);
     }},
    {"DwordIfChangedWritesOnlyOnceItDiffersOrExists",
     [] {
         // The arguments are the value, then its default. The result -1 means that nothing was
         // written, as distinct from 1 for a write and 0 for a failure.
         EXPECT_EQ(write_registry_dword_if_changed(3, 3, L"main", "TextSpeed"), -1);
         EXPECT_EQ(registry_value_exists(L"main", "TextSpeed"), 0);
         EXPECT_EQ(write_registry_dword_if_changed(5, 3, L"main", "TextSpeed"), 1);
         // The value equals the default again, but 5 is stored by now. Skipping this write would
         // leave the 5 to be read back later.
         EXPECT_EQ(write_registry_dword_if_changed(3, 3, L"main", "TextSpeed"), 1);
         win::Dword value = 0;
         ASSERT_EQ(
             read_registry_value(L"main", win::kHkeyCurrentUser, "TextSpeed", &value, 4, nullptr),
             1);
         EXPECT_EQ(value, 3u);
     }},
    {"WindowColourIsSavedOnlyOnceChanged",
     [] {
         // The colour follows the same rule as the DWORD above: still at its default with nothing
         // stored, it is left unwritten.
         EXPECT_EQ(save_window_colour_hsv(), -1);
         EXPECT_EQ(registry_value_exists(L"main", "WndColorHSV"), 0);
         set_current_window_colour_hsv({10, 20, 30, -1});
         EXPECT_EQ(save_window_colour_hsv(), 1);
         // The four components are stored in order as DWORDs, 16 bytes in all, and -1 becomes four
         // FF bytes.
         EXPECT_EQ(Stored(L"Software\\TarnwickWorks\\solvenk_1_trial\\main", "WndColorHSV"),
                   Dword(10) + Dword(20) + Dword(30) + Dword(0xFFFFFFFF));
         // Back at the default, an existing value is rewritten.
         set_current_window_colour_hsv(kDefaultWindowColourHsv);
         EXPECT_EQ(save_window_colour_hsv(), 1);
         EXPECT_EQ(Stored(L"Software\\TarnwickWorks\\solvenk_1_trial\\main", "WndColorHSV"),
                   Dword(0) + Dword(0) + Dword(255) + Dword(153));
     }},
    {"DeleteInAMissingKeyIsDone",
     [] {
         // Deleting counts as done when the value is gone afterwards, whether the key, the value
         // or neither was there before. Only the unusable root at the end of this case returns 0.
         EXPECT_EQ(delete_registry_value(win::kHkeyCurrentUser, L"nowhere", "Value"), 1);
         ASSERT_EQ(write_registry_dword(1, L"main", "Other"), 1);
         EXPECT_EQ(delete_registry_value(win::kHkeyCurrentUser, L"main", "Value"), 1);
         EXPECT_EQ(delete_registry_value(win::kHkeyCurrentUser, L"main", "Other"), 1);
         EXPECT_EQ(registry_value_exists(L"main", "Other"), 0);
         EXPECT_EQ(delete_registry_value(12345, L"main", "Other"), 0);
     }},
    {"MissingValueReadsAsFailure",
     [] {
         // Both start with values no read would give here: a failed read must leave the caller's
         // 99 alone but set the size to 0.
         win::Dword value = 99;
         win::Dword size = 5;
         EXPECT_EQ(read_registry_value(L"main", win::kHkeyCurrentUser, "Nothing", &value, 4, &size),
                   0);
         EXPECT_EQ(value, 99u);
         EXPECT_EQ(size, 0u);
         // This write makes sure the key exists, so the next read fails for the missing value and
         // not for a missing key.
         ASSERT_EQ(write_registry_dword(1, L"main", "Other"), 1);
         EXPECT_EQ(read_registry_value(L"main", win::kHkeyCurrentUser, "Nothing", &value, 4, &size),
                   0);
         // The value exists and would fit, so it is the null buffer alone that makes this read
         // fail.
         EXPECT_EQ(read_registry_value(L"main", win::kHkeyCurrentUser, "Other", nullptr, 4, &size),
                   0);
     }},
    {"KeyCustomComesFromTheTableUntilItCanBeRead",
     [] {
         std::array<win::Dword, kKeyCustomCount> table{};
         for (int i = 0; i < kKeyCustomCount; ++i)
             table[static_cast<size_t>(i)] = 100u + static_cast<win::Dword>(i);
         // The table holds 100 to 111 for the entries 0 to 11; an index outside that range gives
         // 0.
         set_builtin_key_table(table);
         EXPECT_EQ(key_custom_entry(0), 100u);
         EXPECT_EQ(key_custom_entry(11), 111u);
         EXPECT_EQ(key_custom_entry(12), 0u);
         EXPECT_EQ(key_custom_entry(-1), 0u);
         // A value longer than 48 bytes cannot be read either.
         std::string too_long(52, '\0');
         // 52 bytes are 13 entries where 12 fit. The failed read falls back to the table and is
         // not remembered, so the shorter value written next is still picked up.
         ASSERT_EQ(write_registry_value(L"custom", win::kHkeyCurrentUser, "KeyCustom",
                                        win::kRegBinary, too_long.data(), 52),
                   1);
         EXPECT_EQ(key_custom_entry(3), 103u);
         // Eight bytes: the first two entries are stored, the rest stay the table's.
         const std::string stored = Dword(0x41) + Dword(0x1B);
         ASSERT_EQ(write_registry_value(L"custom", win::kHkeyCurrentUser, "KeyCustom",
                                        win::kRegBinary, stored.data(), 8),
                   1);
         // This is the first read that succeeds, and its result is kept: 8 bytes replace entries 0
         // and 1, while entry 2 remains 102 from the table.
         EXPECT_EQ(key_custom_entry(0), 0x41u);
         EXPECT_EQ(key_custom_entry(1), 0x1Bu);
         EXPECT_EQ(key_custom_entry(2), 102u);
         // Read once: later writes are seen only by the next start.
         ASSERT_EQ(write_registry_value(L"custom", win::kHkeyCurrentUser, "KeyCustom",
                                        win::kRegBinary, Dword(7).data(), 4),
                   1);
         EXPECT_EQ(key_custom_entry(0), 0x41u);
     }},
    {"ValuesSurviveReopeningTheStore",
     [] {
         ASSERT_EQ(write_registry_dword(9, L"main", "StaffSkip"), 1);
         ASSERT_EQ(write_registry_value(L"voice", win::kHkeyCurrentUser, "Speaker", win::kRegSz,
                                        "\x88\xa4", 0),
                   1);
         ASSERT_EQ(write_registry_value(L"v1_font", kRegistryRootCommon, "Font", win::kRegDword,
                                        "\3\0\0\0", 0),
                   1);
         // Makes the store load afresh, so the reads below depend on what the writes saved and not
         // on what was held in memory.
         win::ResetRegistryStoreForTesting();
         win::Dword value = 0;
         ASSERT_EQ(
             read_registry_value(L"main", win::kHkeyCurrentUser, "StaffSkip", &value, 4, nullptr),
             1);
         EXPECT_EQ(value, 9u);
         char text[8] = {};
         win::Dword size = 0;
         ASSERT_EQ(read_registry_value(L"voice", win::kHkeyCurrentUser, "Speaker", text,
                                       sizeof text, &size),
                   1);
         // Two bytes above 0x7F plus the terminator make 3, so string data comes back byte for
         // byte without conversion.
         EXPECT_EQ(std::string(text, size), std::string("\x88\xa4\0", 3));
         ASSERT_EQ(read_registry_value(L"v1_font", kRegistryRootCommon, "Font", &value, 4, nullptr),
                   1);
         EXPECT_EQ(value, 3u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Registry, RegistryValuesCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(RegistryValuesTest, FailedStoreWriteReportsZero) {
    ASSERT_EQ(write_registry_dword(1, L"main", "Kept"), 1);
    // While this hook is set, a store write fails with the code it returns. Both kinds of write
    // must then report 0, which callers can tell from the -1 of a write that was not needed.
    win::SetRegistryWriteFaultForTesting([] { return win::Dword{5}; });
    EXPECT_EQ(write_registry_dword(2, L"main", "Kept"), 0);
    EXPECT_EQ(write_registry_dword_if_changed(4, 3, L"main", "New"), 0);
    win::SetRegistryWriteFaultForTesting(nullptr);
    // Reloading with the fault removed shows the saved state: the earlier 1 is still there and the
    // refused values left no trace.
    win::ResetRegistryStoreForTesting();
    win::Dword value = 0;
    ASSERT_EQ(read_registry_value(L"main", win::kHkeyCurrentUser, "Kept", &value, 4, nullptr), 1);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(registry_value_exists(L"main", "New"), 0);
}

// The store is read before the log is started; its problems reach the log
// once start-up hands them over, and later ones go there directly.
TEST_F(RegistryValuesTest, StoreProblemsReachTheLogOnceReported) {
    reset_log_for_testing();
    const std::filesystem::path file = win::ToHostPath(std::wstring_view(log_file_path()));
    std::filesystem::create_directories(file.parent_path());
    // Zero bytes are dropped so that wide text in the log matches the narrow search string. A log
    // file that does not exist yet reads as empty and gives false.
    const auto logged = [&file] {
        std::ifstream in(file, std::ios::binary);
        std::string text;
        for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
            if (*it != '\0') text += *it;
        return text.find("RegistryStore:write: error. 112 ") != std::string::npos;
    };
    win::SetRegistryWriteFaultForTesting([] { return win::Dword{112}; });
    EXPECT_EQ(write_registry_dword(1, L"main", "Lost"), 0);
    // The problem is held back at this point; handing it over is what report_registry_store_to_log
    // does.
    EXPECT_FALSE(logged());
    report_registry_store_to_log();
    EXPECT_TRUE(logged());
    win::SetRegistryWriteFaultForTesting(nullptr);
    // The fixture's tear-down resets the store and the registry values but not the log, so the
    // test does that itself.
    reset_log_for_testing();
}

}  // namespace
