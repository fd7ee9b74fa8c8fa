/*
 * Tests the cache that keeps file data in memory, with pictures stored as BMP and DDS files stored
 * unchanged. A read looks the name up without regard to case, and when the budget is exceeded the
 * entry used longest ago goes first. The tests move the fixture's clock to order the uses and set
 * the budget by hand. Handles stay readable after their entry is gone, which the checks on
 * pointers and bytes rely on.
 */
#include "graphics/device/file_data_cache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/dds.h"

namespace {

using graphics_testing::GraphicsTest;

// Held in 64 bits because 4 * kGiB is 2^32, which does not fit in 32.
constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::uint64_t kMiB = 1ull << 20;

TEST(FileDataCacheBudgetTest, FollowsMemoryAndAddressSpace) {
    struct Case {
        std::uint64_t physical, address_space, budget;
    } cases[] = {
        {1 * kGiB, 4 * kGiB, 128 * kMiB},   {2 * kGiB, 4 * kGiB, 256 * kMiB},
        {8 * kGiB, 4 * kGiB, 512 * kMiB},   {2 * kGiB, 2 * kGiB, 256 * kMiB},
        {256 * kMiB, 4 * kGiB, 128 * kMiB},
    };
    // The rows fit one eighth of the smaller number, but at least 128 MiB: 8 GiB of memory in 4
    // GiB of address space gives 512 MiB, and 256 MiB of memory would give 32 MiB and is raised to
    // 128.
    for (const Case& c : cases)
        EXPECT_EQ(FileDataCacheBudget(c.physical, c.address_space), c.budget)
            << c.physical << " " << c.address_space;
}

class FileDataCacheTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The three pictures have the same dimensions, so the eviction test can use the size of
        // one to count how many fit.
        AddFile("a.png", Png(std::vector<std::uint32_t>(16, 0xFF0000FF), 4, 4));
        AddFile("b.png", Png(std::vector<std::uint32_t>(16, 0xFF00FF00), 4, 4));
        AddFile("c.png", Png(std::vector<std::uint32_t>(16, 0xFFFF0000), 4, 4));
        AddFile("text.txt", {'h', 'i'});
    }
};

TEST_F(FileDataCacheTest, CachedReadsAreBmpAndKeysIgnoreCase) {
    std::uint32_t size = 0;
    FileData first = ReadFileData("a.png", true, &size);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(std::memcmp(first.data(), "BM", 2), 0);
    const std::uint32_t first_size = size;
    clock_.Advance(1);
    FileData second = ReadFileData("A.PNG", true, &size);
    // The first handle still holds its buffer, so an equal address means the cached data was
    // shared and not read into a new buffer.
    EXPECT_EQ(second.data(), first.data());
    EXPECT_EQ(size, first_size);
    EXPECT_EQ(file_data_cache_entries(), 1u);

    // Not a picture: the file's own bytes, uncached.
    FileData text = ReadFileData("text.txt", true, &size);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(text.data()[0], 'h');
    EXPECT_EQ(file_data_cache_entries(), 1u);

    FileData missing = ReadFileData("none.png", true, &size);
    EXPECT_TRUE(missing.empty());
    // A missing file also resets the size, which still held 2 from the read before.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(file_data_cache_entries(), 1u);

    // Without the cache: the file as it is.
    FileData straight = ReadFileData("a.png", false, &size);
    // The PNG signature shows that the cached BMP of the same file was passed over.
    EXPECT_EQ(std::memcmp(straight.data(), "\x89PNG", 4), 0);
}

TEST_F(FileDataCacheTest, EvictsTheOldestUseAndKeepsHandlesReadable) {
    std::uint32_t size = 0;
    FileData a = ReadFileData("a.png", true, &size);
    const std::vector<std::uint8_t> a_bytes(a.data(), a.data() + size);
    // Room for exactly two pictures, so each further one pushes an entry out.
    set_file_data_cache_budget_for_testing(2 * size);
    ReadFileData("b.png", true, nullptr);  // same time as a: a was inserted first
    EXPECT_EQ(file_data_cache_entries(), 2u);
    // Pushes out a, as uses at the same time are ordered by insertion. The handle a keeps its
    // bytes, which the copy taken earlier confirms.
    ReadFileData("c.png", true, nullptr);
    EXPECT_EQ(file_data_cache_entries(), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(a.data(), a.data() + size), a_bytes);
    // b was used after a's eviction round; touching it makes c the oldest.
    clock_.Advance(1);
    ReadFileData("b.png", true, nullptr);
    clock_.Advance(1);
    ReadFileData("a.png", true, nullptr);
    EXPECT_EQ(file_data_cache_entries(), 2u);
    EXPECT_EQ(file_data_cache_used(), std::int64_t(2 * size));
    // b and a remain: reading b again does not grow the cache.
    ReadFileData("b.png", true, nullptr);
    EXPECT_EQ(file_data_cache_entries(), 2u);
    ClearFileDataCache();
    EXPECT_EQ(file_data_cache_entries(), 0u);
    EXPECT_EQ(file_data_cache_used(), 0);
}

TEST_F(FileDataCacheTest, APictureBiggerThanTheBudgetIsCachedAlone) {
    ReadFileData("a.png", true, nullptr);
    // Ten bytes is less than one picture. Reading b empties the cache of a, and b is then kept
    // although it exceeds the budget.
    set_file_data_cache_budget_for_testing(10);
    ReadFileData("b.png", true, nullptr);
    EXPECT_EQ(file_data_cache_entries(), 1u);
}

TEST_F(FileDataCacheTest, WithoutACodecReadsAreUncachedAfterOneWarning) {
    set_image_codec_failure_for_testing(true);
    std::uint32_t size = 0;
    FileData a = ReadFileData("a.png", true, &size);
    ReadFileData("b.png", true, &size);
    EXPECT_EQ(std::memcmp(a.data(), "\x89PNG", 4), 0);
    EXPECT_EQ(file_data_cache_entries(), 0u);
    int warnings = 0;
    // Counts lines that begin with the warning; two reads without a codec must log it once.
    for (const std::string& line : LogLines())
        if (line.rfind("Warning: WIC cannot initialized.", 0) == 0) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(FileDataCacheTest, DdsFilesAreCachedAsTheyAre) {
    // Re-encoding would keep only the first surface and lose the compression.
    const std::vector<std::uint8_t> block = {0x00, 0xF8, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> dds = gpu::WriteDds(gpu::kFmtDxt1, 4, 4, block.data(), 8);
    AddFile("pic.dds", dds);
    std::uint32_t size = 0;
    FileData first = ReadFileData("pic.dds", true, &size);
    ASSERT_EQ(size, dds.size());
    EXPECT_EQ(std::vector<std::uint8_t>(first.data(), first.data() + size), dds);
    EXPECT_EQ(file_data_cache_entries(), 1u);
    // The amount used counts the file's own bytes, as nothing was converted.
    EXPECT_EQ(file_data_cache_used(), std::int64_t(dds.size()));
    FileData second = ReadFileData("PIC.DDS", true, &size);
    EXPECT_EQ(second.data(), first.data());
}

}  // namespace
