// The zlib wrapper and the ZF container.
#include "vlib/zip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/win/local_alloc.h"
#include "vlib/tests/vlib_test_support.h"

namespace {

// Packs bytes with ByteToZip, restores them with ZipToByte and edits the container in between to
// see which damage is caught where. Container and Restore wrap the two calls, and both copy the
// returned block into a vector before its LocalPtr frees it. The layout relied on is 'Z', 'F', a
// two-byte version, the plain size at 4, the packed size at 8 and the stream from byte 12.
class ZipTest : public vlib_test::VlibTest {
protected:
    // Restores a container built from raw bytes; empty optional on failure.
    bool Restore(const std::vector<std::uint8_t>& zip, std::vector<std::uint8_t>* out) {
        // No case restores this many bytes, so the 0 expected after a failure must have been
        // written by the call.
        win::Dword size = 12345;
        win::LocalPtr<std::uint8_t> block(static_cast<std::uint8_t*>(
            ZipToByte(zip.data(), static_cast<win::Dword>(zip.size()), &size)));
        if (!block) {
            EXPECT_EQ(size, 0u);
            return false;
        }
        out->assign(block.get(), block.get() + size);
        return true;
    }

    static std::vector<std::uint8_t> Container(const std::vector<std::uint8_t>& data,
                                               int level = -1) {
        win::Dword total = 0;
        win::LocalPtr<std::uint8_t> zip(static_cast<std::uint8_t*>(
            ByteToZip(level, data.data(), static_cast<win::Dword>(data.size()), &total)));
        EXPECT_TRUE(zip);
        if (!zip) return {};
        return {zip.get(), zip.get() + total};
    }
};

TEST_F(ZipTest, RoundTripsEmptySmallAndIncompressibleData) {
    std::mt19937 random(42);
    // Random bytes do not shrink, so this block tests the upper limit: for 1048576 bytes the bound
    // below comes to 1049648. The fixed seed gives the same bytes on every run.
    std::vector<std::uint8_t> noise(1 << 20);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    const std::string text = "The same data compressed and restored is identical.";
    const std::vector<std::vector<std::uint8_t>> inputs = {{}, {text.begin(), text.end()}, noise};
    for (const auto& input : inputs) {
        const std::vector<std::uint8_t> zip = Container(input);
        ASSERT_GE(zip.size(), 12u);
        EXPECT_EQ(zip[0], 'Z');
        EXPECT_EQ(zip[1], 'F');
        EXPECT_EQ(zip[2] | zip[3] << 8, 1);
        std::uint32_t size;
        std::uint32_t packed;
        std::memcpy(&size, zip.data() + 4, 4);
        std::memcpy(&packed, zip.data() + 8, 4);
        EXPECT_EQ(size, input.size());
        // The packed size counts the stream alone, without the 12 header bytes.
        EXPECT_EQ(packed + 12, zip.size());
        // Incompressible data grows by at most 0.1 % plus 12 bytes.
        EXPECT_LE(zip.size(), static_cast<size_t>((input.size() + 12) * 1.001) + 12);
        std::vector<std::uint8_t> restored;
        ASSERT_TRUE(Restore(zip, &restored));
        EXPECT_TRUE(restored == input);
    }
    EXPECT_LT(Container({}).size(), 16u);  // the header and a short final block
}

TEST_F(ZipTest, CorruptStreamLogsDataError) {
    std::vector<std::uint8_t> zip = Container({'a', 'b', 'c', 'd'});
    zip[12] = 0xFF;  // an invalid block type
    std::vector<std::uint8_t> restored;
    EXPECT_FALSE(Restore(zip, &restored));
    EXPECT_EQ(Log(), L"ZipToByte:_CZip::flush: error. Data error(-3)\r\n");
}

TEST_F(ZipTest, HeaderIsCheckedBeforeInflating) {
    const std::vector<std::uint8_t> hello = {'h', 'e', 'l', 'l', 'o', 'h', 'e', 'l', 'l', 'o'};
    const std::vector<std::uint8_t> good = Container(hello);
    // Patches a copy, low byte first, so the cases stay independent: with(2, 2, 2) writes 02 00
    // over the version.
    auto with = [&good](size_t offset, std::uint32_t value, int bytes) {
        std::vector<std::uint8_t> zip = good;
        for (int i = 0; i < bytes && offset + i < zip.size(); ++i)
            zip[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return zip;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> zip;
        const wchar_t* log;  // empty: the container restores to "hellohello"
    };
    const wchar_t* header = L"ZipToByte:header: error. --\r\n";
    // good.size() as packed size is 12 more than the bytes left behind the header, and a cut
    // stream falls short in the same way, so both are refused before inflating. A plain size of 5
    // passes that check and fails later, when the ten bytes do not fit the output.
    const Case cases[] = {
        // A size field larger than the data gives the bytes the stream holds.
        {"size larger than the stream", with(4, 11, 4), L""},
        {"size no stream can reach", with(4, 0xFFFFFFF0u, 4), L""},
        {"as written", good, L""},
        {"shorter than its header", std::vector<std::uint8_t>(good.begin(), good.begin() + 11),
         header},
        {"wrong marker", with(0, 'Q', 1), header},
        {"version 2", with(2, 2, 2), header},
        {"packed size past the end", with(8, static_cast<std::uint32_t>(good.size()), 4), header},
        {"size smaller than the stream", with(4, 5, 4),
         L"ZipToByte:_CZip::flush: error. Buf error(-5)\r\n"},
        {"stream cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 2), header},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_log_for_testing();
        // The captured log is not emptied between cases, so just the part added by this one is
        // compared.
        const std::wstring before = Log();
        std::vector<std::uint8_t> restored;
        const bool expect_bytes = *c.log == L'\0';
        EXPECT_EQ(Restore(c.zip, &restored), expect_bytes);
        if (expect_bytes) {
            EXPECT_EQ(restored, hello);
        }
        EXPECT_EQ(Log().substr(before.size()), c.log);
    }
    win::Dword size = 1;
    EXPECT_EQ(ZipToByte(nullptr, 100, &size), nullptr);
}

TEST_F(ZipTest, StatusNamesAndIdleStream) {
    // The last two values lie one step outside the known codes and show that the fallback name
    // follows the sign.
    const std::pair<int, const char*> names[] = {
        {0, "Ok"},
        {1, "Stream end"},
        {2, "Need dict"},
        {-1, "Errno"},
        {-2, "Stream error"},
        {-3, "Data error"},
        {-4, "Mem error"},
        {-5, "Buf error"},
        {-6, "Version error"},
        {-7, "Unknown error"},
        {3, "Unknown ok"},
    };
    for (const auto& [status, name] : names) EXPECT_STREQ(zlib_status_name(status), name);

    _CZip idle;
    // Flushing before any deflate or inflate call fails with -1 and a message that names the
    // missing step.
    EXPECT_EQ(idle.flush(Z_FINISH), -1);
    EXPECT_STREQ(idle.message(), "Call deflate/inflate first.");
    EXPECT_EQ(idle.work_size(), 32768u);
}

TEST_F(ZipTest, BadLevelFailsWithALogLine) {
    win::Dword total = 0;
    // zlib accepts levels -1 to 9, so 42 is refused when the stream is set up, and the log line
    // reports zlib's own status.
    EXPECT_EQ(ByteToZip(42, "x", 1, &total), nullptr);
    EXPECT_EQ(Log(), L"ByteToZip:_CZip::flush: error. Stream error(-2)\r\n");
}

}  // namespace
