// Result-code texts and the temporary-text ring.
#include "core/result_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Checks that a result code becomes its symbolic name, or eight lower-case hex digits if it has
// none, and that temporary texts live in a separate ring of 16 slots for each thread, which keeps
// a returned pointer good for 15 further calls.
TEST(ResultText, NamesKnownCodesAndFormatsTheRest) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0x00000000, "success"},
        {0x88760868, "D3DERR_DEVICELOST"},
        {0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
        {0x88760B5C, "D3DXERR_CANNOTREMOVELASTITEM"},
        {0x0876086F, "D3DOK_NOAUTOGEN"},
        {0x80070057, "E_INVALIDARG"},
        {0x00000001, "0x00000001"},
        {0x88760820, "0x88760820"},  // a gap inside the Direct3D range
        {0xDEADBEEF, "0xdeadbeef"},
    };
    for (const Case& c : cases) {
        std::string text;
        const char* result = hresult_text(text, static_cast<win::Hresult>(c.code));
        EXPECT_STREQ(result, c.text) << std::hex << c.code;
        // The result points into the caller's string, so it lasts only as long as that string is
        // unchanged.
        EXPECT_EQ(result, text.c_str());
    }
}

TEST(ResultText, SeventeenthPoolCallOverwritesTheFirst) {
    const char* first = temp_string_pool(static_cast<win::Hresult>(0x88760868));
    EXPECT_STREQ(first, "D3DERR_DEVICELOST");
    // With the call above, these 15 use up all 16 slots, so the next call comes round to the
    // first.
    for (int i = 0; i < 15; ++i) temp_string_pool(static_cast<win::Hresult>(i + 1));
    EXPECT_STREQ(first, "D3DERR_DEVICELOST");  // 15 later calls leave it alone
    const char* seventeenth = temp_string_pool(0);
    EXPECT_EQ(seventeenth, first);
    EXPECT_STREQ(first, "success");
}

TEST(ResultText, OtherThreadsDoNotOverwriteATextInUse) {
    const char* mine = temp_string_pool(static_cast<win::Hresult>(0x80004005));
    std::thread other([] {
        // Forty calls go round 16 slots more than twice, so a ring shared by the threads would
        // have lost the text.
        for (int i = 0; i < 40; ++i) temp_string_pool(static_cast<win::Hresult>(i));
    });
    other.join();
    EXPECT_STREQ(mine, "E_FAIL");
}

}  // namespace
