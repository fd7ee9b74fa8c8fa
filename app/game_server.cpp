// Game-server requests and the screenshot upload over the HTTP client.
#include "app/game_server.h"

#include <cstdio>

#include "app/http_client.h"
#include "app/http_text.h"
#include "app/settings_values.h"
#include "core/version_info.h"

namespace app {
namespace {

// The zipped-file container's header before its compressed bytes.
constexpr size_t kContainerHeaderSize = 12;

std::string& InformationServerUrl() {
    static std::string url = kInformationServerUrl;
    return url;
}

// A view of the stored setting, not a copy, so it must not be kept across a change of the account.
std::span<const std::uint8_t> StoredAccount() {
    return settings_values().UserAccount;
}

// Reads into a buffer of the full limit, then cuts it to the bytes received. The reply is assigned
// only after success, which leaves the caller's text untouched on failure.
bool ReadReply(CHttpClient& client, std::string* reply) {
    std::string buffer(kGameServerReplyLimit, '\0');
    uint32_t count = 0;
    if (!client.Read(buffer.data(), static_cast<uint32_t>(kGameServerReplyLimit), &count,
                     /*single_read=*/false)) {
        return false;
    }
    buffer.resize(count);
    *reply = std::move(buffer);
    return true;
}

}  // namespace

std::string BuildServerQuery(std::span<const std::uint8_t> account) {
    int major = 0, minor = 0, revision = 0;
    if (const win::FixedFileInfo* version = exe_file_version()) {
        // Each half of the 32-bit fields is one version part: 0x00020005 gives major 2, minor 5.
        // The low half of the last field is not sent, and without version information all three
        // stay 0.
        major = static_cast<int>(version->product_version_ms >> 16);
        minor = static_cast<int>(version->product_version_ms & 0xFFFF);
        revision = static_cast<int>(version->product_version_ls >> 16);
    }
    char query[128];
    std::snprintf(query, sizeof query, "product=%s&type=%s&major=%d&minor=%d&revision=%d",
                  "solvenk_1", "trial", major, minor, revision);
    std::string text = query;
    // A container of 12 bytes or fewer holds nothing after its header, so the account parameter is
    // left out.
    if (account.size() > kContainerHeaderSize) {
        const auto data = account.subspan(kContainerHeaderSize);
        std::string encoded = _EncodeBase64(data.data(), data.size(), /*url_safe=*/true);
        // The encoder breaks its lines; a URL must not hold a line break.
        std::erase_if(encoded, [](char c) { return c == '\r' || c == '\n'; });
        text += "&account=" + encoded;
    }
    return text;
}

std::string game_server_url(const std::string& base_url, const char* command,
                            const char* parameters, std::span<const std::uint8_t> account) {
    std::string url = base_url;
    if (command != nullptr) {
        url += std::string("solvenk_1/") + command;
    }
    // Looks at the whole URL, command included: "list" is followed by "?", while "list?x=1"
    // already has a query and gets "&". The parameters are appended as they are, so the caller
    // must have escaped them.
    url += url.find('?') == std::string::npos ? "?" : "&";
    url += BuildServerQuery(account);
    if (parameters != nullptr && parameters[0] != '\0') {
        url += std::string("&") + parameters;
    }
    return url;
}

bool game_server_allowed() {
    return settings_values().ConnectNetwork != 0 && !StoredAccount().empty();
}

int RequestGameServerAt(const std::string& base_url, const char* command, const char* parameters,
                        std::string* reply) {
    if (!game_server_allowed()) {
        return 0;
    }
    CHttpClient client;
    // The reply is read only if the request could be opened; Close runs either way.
    const bool read =
        client.OpenUrl(game_server_url(base_url, command, parameters, StoredAccount()).c_str()) &&
        ReadReply(client, reply);
    client.Close();
    return read ? 1 : 0;
}

int _RequestGameServer(const char* command, const char* parameters, std::string* reply) {
    return RequestGameServerAt(InformationServerUrl(), command, parameters, reply);
}

int UploadScreenshotAt(const std::string& base_url, const CHttpForm& form, std::string* reply) {
    if (!game_server_allowed()) {
        return 0;
    }
    CHttpClient client;
    // The command is placed behind "solvenk_1/", and the leading ".." steps back out of that
    // folder, so the path resolves to ss_upload.php directly under the base.
    const std::string url = game_server_url(base_url, "../ss_upload.php", nullptr, StoredAccount());
    const bool read = client.Post(url.c_str(), form) && ReadReply(client, reply);
    client.Close();
    return read ? 1 : 0;
}

int UploadScreenshot(const CHttpForm& form, std::string* reply) {
    return UploadScreenshotAt(InformationServerUrl(), form, reply);
}

const std::string& information_server_url() {
    return InformationServerUrl();
}

void SetInformationServerUrlForTesting(const std::string& url) {
    InformationServerUrl() = url.empty() ? kInformationServerUrl : url;
}

}  // namespace app
