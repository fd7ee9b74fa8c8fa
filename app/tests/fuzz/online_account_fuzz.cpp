// Fuzzes what the online group reads from outside: a login reply (at most
// 128 pairs; a reply without a first token is the status -1 with "Error")
// and a stored "UserAccount" of any bytes (unzipped within its bounds; the
// decoded fields stay within the decoder's limit).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/online_settings.h"
#include "tests/support/fuzz_quiet_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    solvenk::testing::SilenceDebugOutput();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const app::login_reply_t reply = app::ParseLoginReply(text);
    if (reply.params.size() > 128) __builtin_trap();
    if (reply.status == -1 && reply.message != "Error" && !text.empty() && text[0] != '-')
        __builtin_trap();
    if (const auto account = app::DecodeUserAccount(std::span(data, size))) {
        if (account->user.size() > 1023 || account->password.size() > 1023) __builtin_trap();
    }
    return 0;
}
