// The battle configuration: loading, the checker positions, the getters'
// conversions and defaults, and the log lines of broken files.
#include "data/rules/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/tests/data_test_support.h"

namespace {

using data_test::Bool;
using data_test::ConfigElements;
using data_test::Double;
using data_test::Int;
using data_test::Single;
using data_test::Text;
using data_test::Uint;

// Covers the battle configuration from file to typed value: a list whose position is the id, with
// sentinel values expected at fixed checker positions. Tests build the list from encoded elements,
// write it as data/btConfig.dat and then call a getter, size or prepare, which loads it on first
// use. Bad sentinels and unknown element types are logged but do not stop the load. Since the
// configuration is shared and read only once, a test that changes the file must unload it first.
class ConfigTest : public data_test::DataTest {};

// The 17 checker lines of an empty configuration.
std::wstring AllCheckersAbsent() {
    std::wstring lines;
    int k = 0;
    for (std::uint32_t id : config_checker_ids) {
        // The checker number is the position in the id list, not the id; both appear in the line.
        lines += L"battle/btConfig(-1): error: mismatch config id. #" + std::to_wstring(id) +
                 L" checker" + std::to_wstring(k++) + L"\r\n";
    }
    return lines;
}

std::wstring Tail(const std::wstring& text, std::size_t size) {
    // The length check keeps the unsigned subtraction from wrapping when the text is shorter than
    // the requested size.
    return text.size() < size ? text : text.substr(text.size() - size);
}

TEST_F(ConfigTest, BrokenFilesLogTheDeserialisationLineThenEveryChecker) {
    struct Case {
        const char* name;
        std::string file;  // empty: no file
        const wchar_t* reason;
    };
    const Case cases[] = {
        {"missing", "", L"not array"},
        {"object root",
         "\x09\x17\x01"
         "a\x14\x05\x80",
         L"not array"},
        {"scalar", "\x14\x05", L"not array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The configuration survives from one case to the next. It is unloaded and the file
        // removed first, so that the "missing" case really finds none.
        battle_config().unload();
        std::filesystem::remove(program_ / "data/btConfig.dat");
        if (!c.file.empty()) WriteLoose("data/btConfig.dat", c.file);
        const std::size_t before = Log().size();
        // This get triggers the load; with no usable list it returns the caller's 7.
        EXPECT_EQ(battle_config().get_int(5, 7), 7);
        EXPECT_EQ(battle_config().size(), 0u);
        const std::wstring logged = Log().substr(before);
        const std::wstring expected = L"vlib\\vdlDeserialize(-1): error: deserialize. " +
                                      std::wstring(c.reason) + L" \"btConfig\"\r\n" +
                                      AllCheckersAbsent();
        // Only the end is compared, because a missing file first adds a line of its own, which is
        // checked separately below.
        EXPECT_EQ(Tail(logged, expected.size()), expected);
        // " is " introduces the value found at a checker. Nothing was found here, so no line may
        // contain it.
        EXPECT_EQ(logged.find(L" is "), std::wstring::npos);
        EXPECT_EQ(logged.find(L"File not found.") != std::wstring::npos, c.file.empty());
        // Loaded once: a further get logs nothing more.
        EXPECT_FLOAT_EQ(battle_config().get_float(1, 2.5f), 2.5f);
        // A failed load counts as loaded: the get above must not try again and repeat the errors.
        EXPECT_EQ(Log().size(), before + logged.size());
    }
}

TEST_F(ConfigTest, SentinelsAtEveryCheckerLogNothing) {
    std::vector<std::string> elements = ConfigElements(240);
    // Sentinels are compared by value across integer kinds, not by how the element was encoded.
    elements[100] = Uint(kConfigSentinel);  // unsigned sentinels pass too
    WriteConfig(elements);
    EXPECT_EQ(battle_config().size(), 240u);
    EXPECT_EQ(Log(), L"");
}

TEST_F(ConfigTest, WrongOrMissingSentinelsAreNamedWithTheirValue) {
    std::vector<std::string> elements = ConfigElements(231);  // ends before 231 and 234
    // A single steps by 256 at this size, so this number cannot be stored exactly; the element is
    // reported with its rounded value.
    elements[83] = Single(4276862703.0f);
    elements[105] = Int(5);
    elements[143] = Bool(true);
    WriteConfig(elements);
    // Loads the file without asking for a value, so the log holds the checker lines alone.
    battle_config().prepare();
    // A wrong element is named with its value, while a position past the end of the list has no "
    // is " part.
    EXPECT_EQ(Log(),
              L"battle/btConfig(-1): error: mismatch config id. #83 checker0 is 4.27686e+09\r\n"
              L"battle/btConfig(-1): error: mismatch config id. #105 checker2 is 5\r\n"
              L"battle/btConfig(-1): error: mismatch config id. #143 checker5 is true\r\n"
              L"battle/btConfig(-1): error: mismatch config id. #234 checker16\r\n");
}

TEST_F(ConfigTest, GettersConvertEachStoredKind) {
    std::vector<std::string> elements = ConfigElements();
    elements[1] = Single(3.9f);
    elements[2] = Single(-3.9f);
    elements[3] = Bool(true);
    elements[4] = Uint(3000000000u);
    elements[5] = Double(0.1);
    elements[6] = Double(0.5);
    elements[7] = Single(0.25f);
    elements[8] = Int(-12);
    elements[9] = Uint(0xFFFFFFFFu);
    WriteConfig(elements);
    config_t& config = battle_config();

    // Fractions are cut towards zero, so 3.9 gives 3 and -3.9 gives -3, not -4.
    EXPECT_EQ(config.get_int(1, 0), 3);
    EXPECT_EQ(config.get_int(2, 0), -3);
    EXPECT_EQ(config.get_int(3, 0), 1);
    EXPECT_EQ(config.get_int(8, 0), -12);
    EXPECT_EQ(config.get_int(9, 0), -1);  // the low 32 bits
    // 3000000000 lies above the signed 32 bit range, so reading it as a signed integer on the way
    // would turn it negative.
    EXPECT_EQ(config.get_float(4, 0), 3.0e9f);
    EXPECT_EQ(config.get_float(7, 0), 0.25f);
    EXPECT_EQ(config.get_float(3, 0), 1.0f);
    EXPECT_EQ(config.get_real(5, 0), 0.1);
    EXPECT_EQ(config.get_real(8, 0), -12.0);

    // 0.1 does not survive the float round trip; 0.5 does, even as 8 bytes.
    EXPECT_TRUE(config.find(5)->HoldsDouble());
    // The value decides, not the encoded width: a double that a float can hold exactly is kept as
    // a float.
    EXPECT_EQ(config.find(6)->kind(), any::CAny::kFloat);
    EXPECT_EQ(config.find(7)->kind(), any::CAny::kFloat);
    EXPECT_EQ(config.find(4)->kind(), any::CAny::kUint64);
    EXPECT_EQ(config.find(8)->kind(), any::CAny::kInt64);

    // Beyond the list: the caller's default; find of the size is null.
    EXPECT_EQ(config.find(235), nullptr);
    // The default list has 235 elements, so 234 is the last valid id and 235 already gives null.
    EXPECT_NE(config.find(234), nullptr);
    EXPECT_EQ(config.get_int(235, 42), 42);
    // Negative ids must be caught before they are used as an index.
    EXPECT_EQ(config.get_int(-1, 43), 43);
    EXPECT_EQ(config.get_real(1000, 1.5), 1.5);
    EXPECT_EQ(Log(), L"");
}

TEST_F(ConfigTest, UnknownElementsStayEmptyAndKeepTheFollowingPositions) {
    std::vector<std::string> elements = ConfigElements();
    elements[2] = Text("abc");
    elements[3] = data_test::Array({Int(1), Int(2)});
    elements[4] = "\x01";  // nil
    elements[5] = Int(55);
    WriteConfig(elements);
    config_t& config = battle_config();
    // The three refused elements before it still take up their places. Were they skipped, 55 would
    // move to id 2 and every later id would be wrong.
    EXPECT_EQ(config.get_int(5, 0), 55);
    EXPECT_EQ(config.size(), 235u);
    for (std::int32_t id : {2, 3, 4}) {
        // The position exists, so find returns an element, but an empty one; the getters treat it
        // like a missing id and give the default.
        EXPECT_EQ(config.find(id)->kind(), any::CAny::kEmpty);
        EXPECT_EQ(config.get_int(id, 9), 9);
        EXPECT_EQ(config.get_float(id, 9.5f), 9.5f);
        EXPECT_EQ(config.get_real(id, 9.25), 9.25);
    }
    // Each line names the position and shows the refused element as JSON text.
    EXPECT_EQ(Log(),
              L"battle/btConfig(-1): error: unknown config type. 2:\"abc\"\r\n"
              L"battle/btConfig(-1): error: unknown config type. 3:[1,2]\r\n"
              L"battle/btConfig(-1): error: unknown config type. 4:null\r\n");
}

TEST_F(ConfigTest, UnloadReadsTheFileAgain) {
    std::vector<std::string> elements = ConfigElements();
    elements[10] = Int(1);
    WriteConfig(elements);
    EXPECT_EQ(battle_config().get_int(10, 0), 1);
    elements[10] = Int(2);
    WriteConfig(elements);
    // The new file is already in place, yet the loaded list still answers.
    EXPECT_EQ(battle_config().get_int(10, 0), 1);
    battle_config().unload();
    EXPECT_EQ(battle_config().get_int(10, 0), 2);
}

}  // namespace
