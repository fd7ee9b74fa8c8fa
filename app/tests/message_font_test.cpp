// The message font made from the stored record, and its loader.
#include "app/message_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/game_services.h"
#include "app/tests/shell_fakes.h"
#include "core/registry_values.h"

namespace {

// A stored LOGFONTA record: height, width, weight, quality and face; the
// rest zero.
std::vector<std::uint8_t> Record(std::int32_t height, std::int32_t weight, const char* face) {
    // The buffer starts all zero, so a field that is not set below reads as zero and a face
    // shorter than its field gets its ending zero for free.
    std::vector<std::uint8_t> bytes(kLogFontBytes, 0);
    // Stores the value low byte first, as the record keeps its numbers: 400 (0x190) becomes 90 01
    // 00 00.
    const auto put = [&bytes](std::size_t at, std::int32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, height);
    // A width other than zero, -11 for a height of -22, lets a test see that the width is dropped
    // and was not merely absent.
    put(4, height / 2);
    put(16, weight);
    bytes[26] = 4;
    // The copy leaves out the name's own zero and stops at the 32 bytes of the face field, so a
    // long name cannot run past it. A name of 32 bytes or more therefore ends up without a zero.
    std::memcpy(bytes.data() + 28, face, std::min<std::size_t>(std::strlen(face), 32));
    return bytes;
}

// The factor 0.25 differs from the 0.75 that OffsetOf gives for the same face, so a result shows
// which of the two was used.
message_font_t DefaultRecord(std::uint32_t face_class = kFaceClassKnown) {
    message_font_t record;
    record.log_font.weight = 400;
    std::strcpy(record.log_font.face_name, "ＭＳ ゴシック");
    record.offset_factor = 0.25f;
    record.face_class = face_class;
    return record;
}

// Takes the place of the face offset lookup. The default face, Gabriola and the rest get three
// different values, so a wrong face name shows up as a wrong offset.
float OffsetOf(const char* face) {
    if (std::strcmp(face, "ＭＳ ゴシック") == 0) return 0.75f;
    return std::strcmp(face, "Gabriola") == 0 ? 0.5f : 0.0f;
}

TEST(MessageFontTest, StoredRecordsGiveTheirFaceClass) {
    // The class depends on the face, the weight and the default's class together. Gabriola at 400
    // is unknown against default class 0 but counts as another weight against class 3, and a known
    // face at 700 counts as another weight too.
    const struct {
        const char* name;
        std::int32_t weight;
        const char* face;
        std::uint32_t default_class;
        std::uint32_t expected_class;
        float expected_offset;
    } cases[] = {
        {"known face", 400, "HG明朝B", 0, kFaceClassKnown, 0.0f},
        {"unknown face", 400, "Gabriola", 0, kFaceClassUnknown, 0.5f},
        {"unknown face, proportional default", 400, "Gabriola", 3, kFaceClassOtherWeight, 0.5f},
        {"known face, other weight", 700, "HG明朝B", 0, kFaceClassOtherWeight, 0.0f},
    };
    for (const auto& c : cases) {
        // The size goes in as -22 by -11 and must come out as 0 by 0, while weight and quality
        // pass through unchanged.
        const std::vector<std::uint8_t> stored = Record(-22, c.weight, c.face);
        const message_font_t font =
            MakeMessageFont(stored, DefaultRecord(c.default_class), OffsetOf);
        EXPECT_STREQ(font.log_font.face_name, c.face) << c.name;
        EXPECT_EQ(font.log_font.height, 0) << c.name;
        EXPECT_EQ(font.log_font.width, 0) << c.name;
        EXPECT_EQ(font.log_font.weight, c.weight) << c.name;
        EXPECT_EQ(font.log_font.quality, 4) << c.name;
        EXPECT_EQ(font.face_class, c.expected_class) << c.name;
        EXPECT_FLOAT_EQ(font.offset_factor, c.expected_offset) << c.name;
    }
}

TEST(MessageFontTest, MissingOrShortRecordKeepsTheDefaultWithItsFacesOffset) {
    const message_font_t fallback = DefaultRecord(kFaceClassUnknown);
    // The short record differs from the default in weight and face, so a single field taken from
    // it would fail the checks below.
    std::vector<std::uint8_t> short_record = Record(-22, 700, "Gabriola");
    short_record.pop_back();
    for (const std::vector<std::uint8_t>& stored : {std::vector<std::uint8_t>{}, short_record}) {
        const message_font_t font = MakeMessageFont(stored, fallback, OffsetOf);
        EXPECT_STREQ(font.log_font.face_name, fallback.log_font.face_name);
        EXPECT_EQ(font.log_font.weight, 400);
        EXPECT_EQ(font.face_class, kFaceClassUnknown);
        // The default face's offset as the face offsets give it, not the
        // record's own.
        EXPECT_FLOAT_EQ(font.offset_factor, 0.75f);
    }
}

TEST(MessageFontTest, FaceNameWithoutItsZeroIsCut) {
    std::vector<std::uint8_t> stored = Record(0, 400, "");
    // Overwrites the face field through its last byte, so no zero is left to end the name.
    std::fill(stored.begin() + 28, stored.end(), 'A');
    const std::optional<text::LogFontA> font = ParseLogFontA(stored);
    ASSERT_TRUE(font.has_value());
    // The last byte of the field has to hold the zero, so 31 of the 32 letters remain.
    EXPECT_EQ(std::strlen(font->face_name), 31u);
}

// Runs the loader against registry values that outlive a single test, hence the reset on both
// sides. What the loader returns is collected in applied, and what it tells the scenario is
// collected in the fake's calls.
class MessageFontLoadTest : public ::testing::Test {
protected:
    void SetUp() override { reset_registry_values_for_testing(); }
    void TearDown() override { reset_registry_values_for_testing(); }
    // Loads the font as start-up does: against the presets' default.
    void Load() { applied.push_back(load_message_font(DefaultRecord())); }
    // A failed ASSERT leaves only this helper; the test itself goes on with nothing stored.
    void Store(const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(
            write_registry_value(L"main", win::kHkeyCurrentUser, "MessageFont", win::kRegBinary,
                                 bytes.data(), static_cast<win::Dword>(bytes.size())),
            1);
    }

    std::vector<message_font_t> applied;
    app_testing::FakeScenario scenario;
};

TEST_F(MessageFontLoadTest, StoredFontReachesTheRendererAndTheScenario) {
    Store(Record(-22, 400, "Gabriola"));
    // A face's offset is a dword holding the bits of a float, 0x3FA00000 for 1.25, low byte first.
    // The literal contains zero bytes, so its length is given as a number.
    ASSERT_EQ(write_registry_value(L"v1_font", kRegistryRootCommon, "Gabriola", win::kRegDword,
                                   "\x00\x00\xA0\x3F", 4),  // 1.25f
              1);
    Load();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_STREQ(applied[0].log_font.face_name, "Gabriola");
    EXPECT_FLOAT_EQ(applied[0].offset_factor, 1.25f);
    EXPECT_EQ(applied[0].face_class, kFaceClassUnknown);
    EXPECT_EQ(scenario.calls, (std::vector<std::string>{"message font"}));
}

TEST_F(MessageFontLoadTest, OverlongStoredRecordFallsBackToTheDefault) {
    // One byte too many is refused just like one too few: the length must match exactly, or
    // nothing of the record is used.
    std::vector<std::uint8_t> stored = Record(-22, 700, "Gabriola");
    stored.push_back(0);
    Store(stored);
    Load();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_STREQ(applied[0].log_font.face_name, "ＭＳ ゴシック");
}

}  // namespace
