// FLD containers: record counts and the exact log lines of refused files.
#include "vlib/fld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/win/debug_output.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte first, so 12 becomes 0C 00 00 00.
void PutU32(Bytes& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// An FLD1 file holding `records` records of `size` bytes whose header says
// `header_size` and `header_count`.
Bytes Fld1(std::uint32_t header_size, std::uint32_t header_count, std::uint32_t size,
           std::uint32_t records) {
    Bytes b{'F', 'L', 'D', '1'};
    // The total is worked out from the real records, not from the header's claims. A file with a
    // wrong record size or count therefore still passes the file size check and reaches the check
    // under test.
    PutU32(b, 16 + size * records);
    PutU32(b, header_size);
    PutU32(b, header_count);
    for (std::uint32_t k = 0; k < size * records; ++k) b.push_back(static_cast<std::uint8_t>(k));
    return b;
}

// This header is 8 bytes, the letters and the total size, with no record size or count. Fld0(10)
// gives 18 bytes, the last ten being filler.
Bytes Fld0(std::uint32_t payload) {
    Bytes b{'F', 'L', 'D', '0'};
    PutU32(b, 8 + payload);
    b.resize(8 + payload, 0x5A);
    return b;
}

// Collects the debug output of one test in log_, so that whole log lines can be compared. The sink
// captures this fixture, so TearDown has to take it out before the fixture is destroyed.
class FldTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_log_for_testing();
        win::SetDebugOutputSink([this](std::wstring_view text) { log_ += text; });
    }
    void TearDown() override { win::SetDebugOutputSink({}); }

    // The view points into `b`, so the buffer must outlive the result.
    fld_records_t View(const Bytes& b, std::uint32_t record_size) {
        return fld_view(b.data(), b.data() + b.size(), "tbl", record_size);
    }

    std::wstring log_;
};

TEST_F(FldTest, Fld1WithMatchingHeaderGivesItsRecordsSilently) {
    const Bytes file = Fld1(12, 3, 12, 3);
    const fld_records_t view = View(file, 12);
    EXPECT_EQ(view.records, file.data() + 16);
    EXPECT_EQ(view.count, 3u);
    EXPECT_EQ(log_, L"");
}

TEST_F(FldTest, RecordSizeMismatchRefusesTheRecords) {
    const Bytes file = Fld1(12, 3, 12, 3);
    const fld_records_t view = View(file, 8);
    EXPECT_EQ(view.records, nullptr);
    // The read count uses the requested size: 36 bytes of records divided by 8 give 4, against the
    // 3 recorded. The count warning is logged even though the size error already refuses the
    // records.
    EXPECT_EQ(log_,
              L"vlib\\vdlFLD(-1): error: element size. request size:8 recorded size:12 tbl\r\n"
              L"vlib\\vdlFLD(-1): warning: element count. read count:4 recorded count:3 tbl\r\n");
    const fld_range_t range = vdl_table_records(file.data(), file.data() + file.size(), "tbl",
                                                /*container=*/true, 8);
    EXPECT_EQ(range.begin, nullptr);
    EXPECT_EQ(range.end, nullptr);
}

TEST_F(FldTest, RecordCountMismatchTakesTheSmaller) {
    const Bytes short_file = Fld1(12, 5, 12, 3);
    // The header claims 5 records, but the bytes hold 3; trusting it would read past the end of
    // the file.
    EXPECT_EQ(View(short_file, 12).count, 3u);
    EXPECT_EQ(log_,
              L"vlib\\vdlFLD(-1): warning: element count. read count:3 recorded count:5 tbl\r\n");
    // The log accumulates within a test, so it is emptied before the second file is checked.
    log_.clear();
    const Bytes long_file = Fld1(12, 3, 12, 5);
    const fld_range_t range =
        vdl_table_records(long_file.data(), long_file.data() + long_file.size(), "tbl", true, 12);
    // Three recorded records of 12 bytes make 36, although 60 bytes are present.
    EXPECT_EQ(range.end - range.begin, 36);
    EXPECT_EQ(log_,
              L"vlib\\vdlFLD(-1): warning: element count. read count:5 recorded count:3 tbl\r\n");
}

TEST_F(FldTest, Fld0AndBareRecordsIgnoreSpareBytes) {
    const Bytes fld0 = Fld0(10);
    const fld_range_t range =
        vdl_table_records(fld0.data(), fld0.data() + fld0.size(), "t", true, 4);
    EXPECT_EQ(range.begin, fld0.data() + 8);
    // Ten payload bytes at 4 a record give two records, and the two spare bytes are dropped
    // without a log line.
    EXPECT_EQ(range.end - range.begin, 8);

    const Bytes bare(10, 1);
    const fld_range_t raw =
        vdl_table_records(bare.data(), bare.data() + bare.size(), "t", false, 4);
    // Without a container there is no header to skip, so the records start at the first byte.
    EXPECT_EQ(raw.begin, bare.data());
    EXPECT_EQ(raw.end - raw.begin, 8);
    EXPECT_EQ(log_, L"");
}

// One row per refused file: the bytes and the line it logs.
struct RefusedCase {
    // Also becomes the end of the test's name, so it may hold letters, digits and underscores but
    // no spaces.
    const char* name;
    Bytes file;
    std::uint32_t record_size;
    // Written without the line break, which the test adds when it compares.
    const wchar_t* line;
};

// FldTest already brings in ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class FldRefused : public FldTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FldRefused, LogsOneLineAndGivesNoRecords) {
    const RefusedCase& c = GetParam();
    const fld_range_t range =
        vdl_table_records(c.file.data(), c.file.data() + c.file.size(), "tbl", true, c.record_size);
    EXPECT_EQ(range.begin, nullptr);
    EXPECT_EQ(range.end, nullptr);
    // The whole log is compared, so a refusal that went on to log a second error would fail here.
    EXPECT_EQ(log_, std::wstring(c.line) + L"\r\n");
}

// Overwrites bytes 4 to 7, the total size, in its own copy of the file, which must be at least 8
// bytes long.
Bytes WithTotal(Bytes b, std::uint32_t total) {
    std::memcpy(b.data() + 4, &total, 4);  // little-endian host
    return b;
}

// Each row is built to fail at one check. In "size_field" the real size is 16 + 2 * 4 = 24 against
// a written 99. "version" and "header" both state their true 12 bytes, so they pass the size
// check; "version" is also shorter than 16 bytes, which shows that the version is checked before
// the header size.
INSTANTIATE_TEST_SUITE_P(
    Files, FldRefused,
    ::testing::Values(
        RefusedCase{"six_bytes", Bytes{'F', 'L', 'D', '1', 6, 0}, 4,
                    L"vlib\\vdlFLD(-1): error: unknown file format. tbl"},
        RefusedCase{"size_field", WithTotal(Fld1(4, 2, 4, 2), 99), 4,
                    L"vlib\\vdlFLD(-1): error: file size. read size:24 wrote size:99 tbl"},
        RefusedCase{"version", Bytes{'F', 'L', 'D', '2', 12, 0, 0, 0, 1, 2, 3, 4}, 4,
                    L"vlib\\vdlFLD(-1): error: unknown file version. tbl"},
        RefusedCase{"header", Bytes{'F', 'L', 'D', '1', 12, 0, 0, 0, 1, 2, 3, 4}, 4,
                    L"vlib\\vdlFLD(-1): error: header size. read size:12 header size:16 tbl"},
        RefusedCase{"zero_record_size", Fld0(8), 0,
                    L"vlib\\vdlFLD(-1): error: element size. request size:0 tbl"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FldTest, ZeroRecordSizeOfBareTableIsRefused) {
    const Bytes bare(10, 1);
    const fld_range_t raw =
        vdl_table_records(bare.data(), bare.data() + bare.size(), "t", false, 0);
    // A bare table has no recorded size to compare with, yet a zero size must still be refused, as
    // it cannot divide the bytes into records.
    EXPECT_EQ(raw.begin, nullptr);
    EXPECT_EQ(log_, L"vlib\\vdlFLD(-1): error: element size. request size:0 t\r\n");
}

TEST_F(FldTest, ErrorsOfDeserializingAndOfElements) {
    vdl_log_deserialize_error(std::runtime_error("bad value"), "battle");
    EXPECT_EQ(log_, L"vlib\\vdlDeserialize(-1): error: deserialize. bad value \"battle\"\r\n");
    try {
        vdl_element_error(7, std::runtime_error("no key"));
        // Reached only when vdl_element_error returns instead of throwing.
        FAIL();
    } catch (const std::runtime_error& error) {
        // The element's index is put before the original message with a colon.
        EXPECT_STREQ(error.what(), "7:no key");
    }
}

}  // namespace
