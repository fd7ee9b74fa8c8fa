// Requests to the information server: game-server commands with the product
// query and the stored account, and the screenshot upload. Allowed only when
// network use is on ("ConnectNetwork") and an account is stored.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct CHttpForm;

namespace app {

// The information server's base URL (a placeholder under the reserved
// domain, which never resolves).
inline constexpr char kInformationServerUrl[] = "http://info.example.invalid/";

// Points the requests without a base URL at `url` (a test's own server);
// empty puts the information server back.
void SetInformationServerUrlForTesting(const std::string& url);

// The base URL requests go to (the information server unless a test
// pointed them elsewhere).
const std::string& information_server_url();

// The most a reply keeps; the rest is cut.
inline constexpr size_t kGameServerReplyLimit = 4095;

// "product=solvenk_1&type=trial&major=a&minor=b&revision=c", then with an
// account "&account=" and the URL-safe Base64 of the account container less
// its 12-byte header.
std::string BuildServerQuery(std::span<const std::uint8_t> account);

// base + ["solvenk_1/" + command] + ("?" or "&") + query + ["&" + parameters].
std::string game_server_url(const std::string& base_url, const char* command,
                            const char* parameters, std::span<const std::uint8_t> account);

// Whether requests may be sent: network use on and an account stored.
bool game_server_allowed();

// GET of the command; `*reply` receives at most kGameServerReplyLimit bytes.
// 1 when a reply was read, 0 otherwise (then `*reply` is left alone).
int _RequestGameServer(const char* command, const char* parameters, std::string* reply);
int RequestGameServerAt(const std::string& base_url, const char* command, const char* parameters,
                        std::string* reply);

// Posts `form` to the upload command; the reply as for _RequestGameServer.
int UploadScreenshot(const CHttpForm& form, std::string* reply);
int UploadScreenshotAt(const std::string& base_url, const CHttpForm& form, std::string* reply);

}  // namespace app
