// Fuzzes the texts that come from the network: the update reply's parse, the
// file names taken from its URLs, percent-decoding and the URL cracker.
// Decoding stays within its limit, a name is empty or a safe single
// component, and a cracked URL's parts always fit their buffers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/http_client.h"
#include "app/http_text.h"
#include "app/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static_cast<void>(app::update_reply_status(text));
    for (const app::update_entry_t& entry : app::parse_update_reply(text)) {
        if (entry.key < app::kUpdateKeyName || entry.key > app::kUpdateKeyExec) __builtin_trap();
        const std::string name = app::update_file_name(entry.value);
        if (name == ".." || name.find_first_of("/\\") != std::string::npos) __builtin_trap();
    }
    if (UrlDecode(text).size() > 1023) __builtin_trap();
    const std::string url(text.substr(0, text.find('\0')));
    CHttpClient client;
    if (client.CrackUrl(url.c_str()) && std::string_view(client.host_name()).empty())
        __builtin_trap();
    client.Close();
    return 0;
}
