// The save images, slot files and thumbnails.
#include "scenario/saves/save_slot_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/product.h"
#include "platform/win/file.h"
#include "platform/win/folders.h"
#include "scenario/tests/slot_files.h"
#include "tests/support/temp_home.h"
#include "vlib/path_table.h"

namespace {

// Checks that saves, replay blocks and thumbnails come back from their files and byte images as
// they went in, and that damaged ones are refused or read only as far as they hold together. Most
// damage tests build a good image first and then overwrite a single field with PutU32. It writes
// the value lowest byte first at a byte offset, and the four bytes must already lie within the
// vector. The fixture prepares the path table before each test and resets the save slots after it.
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

class SaveSlotFileTest : public ::testing::Test {
protected:
    void SetUp() override { CPathTable::Init(product::kKeyPathW); }
    void TearDown() override { reset_save_slots_for_testing(); }

    // The values are chosen for the tests: the marker is not 0, so the save counts as written, and
    // the caption is longer than a file keeps. The 5 data bytes and 3 replay bytes fix the offsets
    // used below.
    static save_data_t Sample() {
        save_data_t save;
        save.header.marker = -1;
        save.header.program_version = 0x01020003;
        save.header.product_code = "solvenk_1";
        save.header.caption = std::string(70, 'c');
        save.header.script = "trial";
        save.header.label = "top";
        save.data = {1, 2, 3, 4, 5};
        save.replay = {9, 8, 7};
        return save;
    }
};

TEST_F(SaveSlotFileTest, SaveFileRoundTrips) {
    const std::wstring path = SaveSlotPath(4, L".dat");
    const save_data_t save = Sample();
    ASSERT_TRUE(WriteSaveFile(path.c_str(), save, true));
    EXPECT_EQ(save.header.length, kSaveHeaderSize) << "the object's own header is not changed";

    save_data_t read;
    // A leftover section, put in to show that reading clears what the object held before.
    read.sections.push_back({1, 2});
    ASSERT_TRUE(ReadSaveFile(path.c_str(), read));
    SaveHeader expected = save.header;
    // Header, data length, data, replay length and replay: 208 + 4 + 5 + 4 + 3 = 224 bytes. The
    // length is worked out for the file alone.
    expected.length = 208 + 4 + 5 + 4 + 3;
    // Of the 70 characters of the caption, 63 survive.
    expected.caption.resize(63);
    EXPECT_EQ(read.header, expected);
    EXPECT_EQ(read.data, save.data);
    EXPECT_EQ(read.replay, save.replay);
    EXPECT_TRUE(read.sections.empty());
    EXPECT_TRUE(IsSaveFileValid(path.c_str()));
}

TEST_F(SaveSlotFileTest, ImagesAreReadWithinTheirLengths) {
    const std::vector<std::uint8_t> good = BuildSaveImage(Sample());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
        bool ok;
        std::size_t data;
        std::size_t replay;
    };
    std::vector<std::uint8_t> version1 = good;
    PutU32(version1, 4, 1);
    std::vector<std::uint8_t> long_data = good;
    // The data length comes straight after the 208-byte header.
    PutU32(long_data, 208, 1000);
    std::vector<std::uint8_t> long_replay = good;
    // The replay length follows the data: 208 + 4 + 5 = 217.
    PutU32(long_replay, 217, 1000);
    // A length that runs too far does not fail the parse; that part is left empty. If it is the
    // data's, the replay is lost too, since its place depends on the data length. The parse fails
    // only when the header and data length are incomplete: 208 + 4 = 212 bytes are needed, and the
    // image of 211 is one short.
    const Case cases[] = {
        {"whole", good, true, 5, 3},
        {"version 1 ignores what follows the data", version1, true, 5, 0},
        {"data length past the end", long_data, true, 0, 0},
        {"replay length past the end", long_replay, true, 5, 0},
        {"shorter than header and data length",
         std::vector<std::uint8_t>(good.begin(), good.begin() + 211), false, 0, 0},
        {"an 8-byte image", std::vector<std::uint8_t>(good.begin(), good.begin() + 8), false, 0, 0},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that nothing read earlier can pass for a result.
        save_data_t save;
        EXPECT_EQ(ParseSaveImage(c.image, save), c.ok) << c.name;
        EXPECT_EQ(save.data.size(), c.data) << c.name;
        EXPECT_EQ(save.replay.size(), c.replay) << c.name;
    }
}

TEST_F(SaveSlotFileTest, OnlyWrittenSavesCountAsSlots) {
    // A default save has marker 0. It can be written like any other, but its file does not count
    // as a used slot.
    save_data_t fresh;
    const std::wstring fresh_path = SaveSlotPath(1, L".dat");
    ASSERT_TRUE(WriteSaveFile(fresh_path.c_str(), fresh, true));
    EXPECT_FALSE(IsSaveFileValid(fresh_path.c_str())) << "marker 0";
    EXPECT_FALSE(IsSaveFileValid(SaveSlotPath(2, L".dat").c_str())) << "missing";
    const std::wstring garbage = SaveSlotPath(3, L".dat");
    const std::string bytes = "ZF not a zipped file at all";
    ASSERT_TRUE(
        SaveFileBuffer(garbage.c_str(), bytes.data(), static_cast<win::Dword>(bytes.size()), true));
    // Filled beforehand, to show that a failed read also empties the object.
    save_data_t read = Sample();
    EXPECT_FALSE(ReadSaveFile(garbage.c_str(), read));
    EXPECT_TRUE(read.data.empty());
}

TEST_F(SaveSlotFileTest, SlotPathsUseTheFileNumber) {
    // Only the tail is compared, as the folder before it depends on the machine. The size is
    // checked first because the unsigned subtraction would otherwise wrap and compare() would
    // throw.
    const auto ends_with = [](const std::wstring& text, const std::wstring& end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    // File numbers are the slot number plus one, in three digits: slot 0 is save001 and slot 111
    // is save112.
    EXPECT_TRUE(ends_with(SaveSlotPath(0, L".dat"), L"save\\save001.dat"));
    EXPECT_TRUE(ends_with(SaveSlotPath(kInterruptSlot, L".bmp"), L"save\\save111.bmp"));
    EXPECT_TRUE(ends_with(SaveSlotPath(111, L".snap.wrk"), L"save\\save112.snap.wrk"));
}

TEST_F(SaveSlotFileTest, ReplayBlockHoldsCounterAndRecords) {
    const replay_record_t records[] = {{1, -2}, {3, 4}};
    const std::vector<std::uint8_t> block = BuildReplayBlock(7, records);
    // Three 32-bit values make the head: 1, the counter 7 and the record count 2. Two values
    // follow for each record, lowest byte first, so -2 appears as FE FF FF FF. The whole is 12 + 2
    // * 8 = 28 bytes.
    EXPECT_EQ(block,
              (std::vector<std::uint8_t>{1, 0, 0,    0,    7,    0,    0, 0, 2, 0, 0, 0, 1, 0,
                                         0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 4, 0, 0, 0}));
}

TEST_F(SaveSlotFileTest, ALoadTakesTheReplayAndVariableBlocksOnlyWhole) {
    const replay_record_t records[] = {{1, -2}, {3, 4}};
    const std::vector<std::uint8_t> block = BuildReplayBlock(7, records);
    const std::optional<replay_block_t> replay = ParseReplayBlock(block);
    ASSERT_TRUE(replay);
    EXPECT_EQ(*replay, (replay_block_t{7, {{1, -2}, {3, 4}}}));
    // The cuts are each one byte short: 11 of the 12 bytes of the head, then 27 of all 28.
    EXPECT_FALSE(ParseReplayBlock(std::span(block).first(11))) << "short head";
    EXPECT_FALSE(ParseReplayBlock(std::span(block).first(27))) << "cut record";
    std::vector<std::uint8_t> huge = block;
    // Offset 8 holds the record count, which has to be checked against the bytes present before
    // any record is read.
    PutU32(huge, 8, 0xFFFFFFFFu);
    EXPECT_FALSE(ParseReplayBlock(huge)) << "a count past the block";

    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::optional<std::size_t> length;
    };
    // The size at offset 8 counts the 12-byte head itself, so it may run from 12 up to the length
    // of the area. Bytes behind it are allowed and not counted: 14 bytes with a size of 12 give
    // 12.
    const Case cases[] = {
        {"head only", {'S', 'C', 'R', ' ', 1, 0, 0, 0, 12, 0, 0, 0}, 12},
        {"game data behind", {'S', 'C', 'R', ' ', 1, 0, 0, 0, 12, 0, 0, 0, 7, 7}, 12},
        {"size below the head", {'S', 'C', 'R', ' ', 1, 0, 0, 0, 11, 0, 0, 0}, std::nullopt},
        {"size past the area", {'S', 'C', 'R', ' ', 1, 0, 0, 0, 13, 0, 0, 0}, std::nullopt},
        {"wrong magic", {'S', 'C', 'R', 'X', 1, 0, 0, 0, 12, 0, 0, 0}, std::nullopt},
        {"short", {'S', 'C', 'R', ' '}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(VariableBlockLength(c.data), c.length) << c.name;
}

TEST_F(SaveSlotFileTest, ThumbnailRecordSitsBeforeThePixels) {
    for (const int bits : {8, 24}) {
        const std::vector<std::uint8_t> bitmap = Bitmap(bits);
        const std::vector<std::uint8_t> file =
            InsertThumbnailRecord(bitmap, 3, std::string(200, 't'), true);
        // A bitmap's two headers take 14 + 40 = 54 bytes. With 8 bits a palette of 256 * 4 = 1024
        // bytes follows, and the record must come after it, at 1078.
        const std::size_t at = bits == 8 ? 54 + 1024 : 54;
        ASSERT_EQ(file.size(), bitmap.size() + 132) << bits;
        EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(at),
                              file.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                  "KSTB");
        const std::optional<thumbnail_t> taken = TakeThumbnailRecord(file, 3);
        ASSERT_TRUE(taken) << bits;
        EXPECT_TRUE(taken->flag);
        // The text was 200 characters long, and the record keeps 106 of them.
        EXPECT_EQ(taken->text, std::string(106, 't'));
        // Taking the record out restores the bitmap byte for byte, including the header field that
        // says where the pixels start.
        EXPECT_EQ(taken->bitmap, bitmap);
        EXPECT_FALSE(TakeThumbnailRecord(file, 4)) << "a record of slot 3 is refused for slot 4";
    }
    // Headers of nothing but zeros describe no bitmap, and the result is empty.
    EXPECT_TRUE(InsertThumbnailRecord(std::vector<std::uint8_t>(54), 0, "", false).empty());
}

TEST_F(SaveSlotFileTest, BrokenThumbnailRecordsAreRefused) {
    const std::vector<std::uint8_t> good = InsertThumbnailRecord(Bitmap(24), 5, "text", false);
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    };
    // The record starts at 54 and is 132 bytes long, so its checksum at 128 is its last field and
    // its end is at 186. Pixels said to start at 154 would lie inside it. Offsets 10 and 14 belong
    // to the bitmap: the start of its pixels and the size of its info header.
    const Case cases[] = {
        {"checksum", 54 + 128, 0},
        {"version", 54 + 8, 1},
        {"pixels before the record's end", 10, 54 + 100},
        {"pixels past the file", 10, 100000},
        {"info header past the file", 14, 0xFFFFFF00u},
    };
    for (const Case& c : cases) {
        // Each case breaks a copy of the good file, so only one field is wrong at a time.
        std::vector<std::uint8_t> file = good;
        PutU32(file, c.at, c.value);
        EXPECT_FALSE(TakeThumbnailRecord(file, 5)) << c.name;
    }
}

TEST_F(SaveSlotFileTest, ThumbnailFilesAreReadRetaggedAndDeleted) {
    const std::wstring path3 = SaveSlotPath(3, L".bmp");
    ASSERT_TRUE(
        WriteThumbnailFile(path3.c_str(), 3, "{漢字/かんじ}[#f00]です\r\n", Bitmap(24), true));
    thumbnail_t thumbnail;
    // Returns 0 when the slot has a thumbnail of its own and 1 when it has none.
    EXPECT_EQ(ReadSlotThumbnail(3, thumbnail), 0);
    EXPECT_EQ(thumbnail.text, "漢字です");
    EXPECT_TRUE(thumbnail.flag);

    // Copied by hand to slot 4, it is absent there until relabelled.
    const std::wstring path4 = SaveSlotPath(4, L".bmp");
    std::filesystem::copy_file(win::ToHostPath(path3), win::ToHostPath(path4));
    EXPECT_EQ(ReadSlotThumbnail(4, thumbnail), 1);
    // The same object was filled by the read before, so a failed read must clear it.
    EXPECT_TRUE(thumbnail.text.empty());
    // The new slot comes before the old one: a record that names slot 3 is made to name slot 4.
    EXPECT_TRUE(RetagThumbnail(path4.c_str(), 4, 3));
    EXPECT_EQ(ReadSlotThumbnail(4, thumbnail), 0);
    // One that names another slot is dropped, also while another program
    // holds it for a moment.
    win::SetFileFaultForTesting(win::FileCall::kDelete, /*sharing violation*/ 32, path3, 2);
    // The record names slot 3 while the call expects 5, so the file is deleted, not relabelled,
    // and the call still succeeds.
    EXPECT_TRUE(RetagThumbnail(path3.c_str(), 6, 5));
    // Takes the fault away again, so that the deletions below are not disturbed.
    win::SetFileFaultForTesting(win::FileCall::kDelete, 0);
    EXPECT_EQ(win::GetFileAttributes(path3), win::kInvalidFileAttributes);
    EXPECT_TRUE(RetagThumbnail(path3.c_str(), 6, 5)) << "missing";

    EXPECT_FALSE(WriteThumbnailFile(path4.c_str(), 4, "", std::vector<std::uint8_t>(54), false));
    // The failed write also leaves no file behind, although path4 held a good thumbnail before.
    EXPECT_EQ(win::GetFileAttributes(path4), win::kInvalidFileAttributes);
    // Deleting a thumbnail that is already gone counts as success.
    EXPECT_TRUE(DeleteSlotThumbnail(4));
}

TEST_F(SaveSlotFileTest, PlainTextStepsOverDoubleByteCharacters) {
    struct Case {
        const char* text;
        const char* plain;
    };
    // "ー" ends in the byte of "[", "＋" in that of "{".
    const Case cases[] = {
        {"{本/ほん}を{読}む", "本をむ"}, {"[#ff0000]赤[#]い", "赤い"}, {"ーー[x]ー", "ーーー"},
        {"＋{ー/x}＋", "＋ー＋"},        {"一行\r\n二行", "一行二行"}, {"[閉じない", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PlainSlotText(c.text), c.plain) << c.plain;
}

TEST_F(SaveSlotFileTest, ThumbnailAreaKeepsTheFrameShape) {
    // The width is kept and the height follows at 9/16 of it: 1280 gives 720, 400 gives 225, and
    // 256 by 144 already fits.
    EXPECT_EQ(FitThumbnailArea(1280, 1000), std::make_pair(1280, 720));
    EXPECT_EQ(FitThumbnailArea(400, 720), std::make_pair(400, 225));
    EXPECT_EQ(FitThumbnailArea(256, 144), std::make_pair(256, 144));
}

}  // namespace
