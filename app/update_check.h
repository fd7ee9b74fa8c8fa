// The update check: asks the update server whether a newer version exists,
// prompts, and on consent downloads the announced files into the update
// folder under a progress dialog. Downloaded files are kept and never run:
// the update folder is opened for the user instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/window.h"

class CHttpClient;

namespace app {

// The update server's base URL (a placeholder: the reserved domain never
// resolves, so the program never reaches a real server).
inline constexpr char kUpdateServerUrl[] = "http://update.example.invalid/solvenk/";

// Key numbers of the reply's "key=value" lines.
enum update_key : int {
    kUpdateKeyName = 0,
    kUpdateKeyMajor = 1,
    kUpdateKeyMinor = 2,
    kUpdateKeyRevision = 3,
    kUpdateKeyFile = 4,
    kUpdateKeyExec = 5,
};

struct update_entry_t {
    int key = 0;
    std::string value;
};

// The most a reply holds; the rest is cut.
inline constexpr unsigned kUpdateReplyCapacity = 4096;

// "<base>?product=solvenk_1&type=trial&major=a&minor=b&revision=c" from the
// program's version a.b.c.d.
std::string update_query_url(const std::string& base_url);

// The reply's first token (up to a space, CR or LF) as a decimal number.
int update_reply_status(std::string_view reply);

// The values of the reply's lines after the status token, in reply order.
std::vector<update_entry_t> parse_update_reply(std::string_view reply);

// "ver.%d.%02d%c": revision 0 shows a space, 1 "a", 2 "b" ...
std::string update_version_text(int major, int minor, int revision);

// The last path component of a download URL (without query), or empty when
// it is no safe file name: empty, "." or "..", or holding a separator, a
// character no file name may hold or a control character.
std::string update_file_name(std::string_view url);

// Sends the query to `base_url` and reads the reply into `*reply` (at most
// kUpdateReplyCapacity bytes); true when its status is 101. Logs "Connect
// failed(%d) : %s" when the server cannot be reached.
bool CheckUpdate(CHttpClient& client, const std::string& base_url, std::string* reply);

// The whole flow against `base_url`: 1 when files were downloaded (the
// caller then ends the program as after an installer start), else 0.
int CheckForUpdateAt(win::Hwnd owner, const std::string& base_url);
// The same against the update server.
int CheckForUpdate(win::Hwnd owner);

// Points CheckForUpdate at `url` (a test's own server); empty puts the update
// server back.
void SetUpdateServerUrlForTesting(const std::string& url);

// Deletes every file (not the folders) of the update folder.
void DeleteUpdateFiles();
// The same for `folder` (a system path with a trailing separator).
void DeleteFilesIn(const std::wstring& folder);

// The update folder (a system path, with a trailing separator).
std::wstring update_folder();

}  // namespace app
