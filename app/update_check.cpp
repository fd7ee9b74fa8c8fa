// The update query, the reply's parse and the prompt around the download.
#include "app/update_check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/game_server.h"
#include "app/http_client.h"
#include "app/update_download.h"
#include "core/log.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/win/code_page.h"
#include "platform/win/file.h"
#include "platform/win/find.h"
#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "vlib/path_table.h"

namespace app {
namespace {

constexpr int kStatusUpdateExists = 101;
constexpr win::Uint kIconQuestion = 0x20;
constexpr win::Uint kIconInformation = 0x40;

// The reply's keys in the order they are tried; the index is the key number.
constexpr const char* kUpdateKeys[] = {"name", "major", "minor", "revision", "file", "exec"};

bool StartsWithNoCase(std::string_view line, std::string_view key) {
    if (line.size() < key.size()) {
        return false;
    }
    for (size_t i = 0; i < key.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != key[i]) {
            return false;
        }
    }
    return true;
}

int NumberOf(const std::vector<update_entry_t>& entries, int key) {
    for (const update_entry_t& entry : entries) {
        if (entry.key == key) {
            return std::atoi(entry.value.c_str());
        }
    }
    return 0;
}

std::string TextOf(const std::vector<update_entry_t>& entries, int key) {
    for (const update_entry_t& entry : entries) {
        if (entry.key == key) {
            return entry.value;
        }
    }
    return {};
}

}  // namespace

std::string update_query_url(const std::string& base_url) {
    // The product query without an account: the same as the game server's.
    return base_url + "?" + BuildServerQuery({});
}

int update_reply_status(std::string_view reply) {
    const std::string token(reply.substr(0, reply.find_first_of(" \r\n")));
    return std::atoi(token.c_str());
}

std::vector<update_entry_t> parse_update_reply(std::string_view reply) {
    std::vector<update_entry_t> entries;
    const size_t token_end = reply.find_first_of(" \r\n");
    std::string_view rest =
        token_end == std::string_view::npos ? std::string_view{} : reply.substr(token_end);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        for (int key = 0; key < static_cast<int>(std::size(kUpdateKeys)); ++key) {
            const std::string_view name = kUpdateKeys[key];
            if (!StartsWithNoCase(line, name)) {
                continue;
            }
            if (line.size() > name.size() && line[name.size()] == '=') {
                entries.push_back({key, std::string(line.substr(name.size() + 1))});
            }
            break;  // only the first key a line begins with is tried
        }
    }
    return entries;
}

std::string update_version_text(int major, int minor, int revision) {
    char text[64];
    std::snprintf(text, sizeof text, "ver.%d.%02d%c", static_cast<uint16_t>(major), minor,
                  revision == 0 ? ' ' : static_cast<char>(0x60 + revision));
    return text;
}

std::string update_file_name(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    const size_t slash = url.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return {};
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return {};
        }
    }
    return std::string(name);
}

std::wstring update_folder() {
    wchar_t path[1024];
    MakeTempFilePath(path, std::size(path), "");
    std::wstring folder(path);
    const size_t separator = folder.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring{} : folder.substr(0, separator + 1);
}

bool CheckUpdate(CHttpClient& client, const std::string& base_url, std::string* reply) {
    reply->clear();
    if (!client.is_open()) {
        return false;
    }
    std::string buffer(kUpdateReplyCapacity, '\0');
    uint32_t count = 0;
    if (!client.OpenUrl(update_query_url(base_url).c_str()) ||
        !client.Read(buffer.data(), kUpdateReplyCapacity, &count, /*single_read=*/false)) {
        log_printf("Connect failed(%d) : %s", static_cast<int>(win::GetLastError()),
                   base_url.c_str());
        return false;
    }
    buffer.resize(count);
    *reply = std::move(buffer);
    return update_reply_status(*reply) == kStatusUpdateExists;
}

void DeleteUpdateFiles() {
    DeleteFilesIn(update_folder());
}

void DeleteFilesIn(const std::wstring& folder) {
    if (folder.empty()) {
        return;
    }
    win::FindData found;
    auto handle = win::FindFirstFile(folder + L"*.*", &found);
    if (handle == nullptr) {
        return;
    }
    do {
        if ((found.attributes & win::kFileAttributeDirectory) == 0) {
            win::DeleteFile(folder + found.file_name);
        }
    } while (win::FindNextFile(*handle, &found));
}

namespace {

std::string& UpdateServerUrl() {
    static std::string url = kUpdateServerUrl;
    return url;
}

}  // namespace

int CheckForUpdate(win::Hwnd owner) {
    return CheckForUpdateAt(owner, UpdateServerUrl());
}

void SetUpdateServerUrlForTesting(const std::string& url) {
    UpdateServerUrl() = url.empty() ? std::string(kUpdateServerUrl) : url;
}

int CheckForUpdateAt(win::Hwnd owner, const std::string& base_url) {
    DeleteUpdateFiles();
    CHttpClient client;
    std::string reply;
    if (!CheckUpdate(client, base_url, &reply)) {
        client.Close();
        return 0;
    }
    // Each check starts from its own reply: entries of a check answered No
    // must not add to the next one's downloads.
    const std::vector<update_entry_t> entries = parse_update_reply(reply);
    const std::string name = TextOf(entries, kUpdateKeyName);
    const std::string version =
        update_version_text(NumberOf(entries, kUpdateKeyMajor), NumberOf(entries, kUpdateKeyMinor),
                            NumberOf(entries, kUpdateKeyRevision));
    const std::string prompt =
        name + " " + version + " が見つかりました。\nアップデートを行いますか？";
    if (ui::MessageBoxA(prompt.c_str(), "確認", ui::kMbYesNo | kIconQuestion) != ui::kIdYes) {
        ui::MessageBoxA("環境設定でアップデートのチェックを行わないようにすることが出来ます。",
                        "お知らせ", kIconInformation);
        client.Close();
        return 0;
    }
    client.Close();
    const std::string title = name + " " + version + " をダウンロードしています...";
    const int result = RunUpdateDownloadDialog(owner, title, entries);
    if (result != 1) {
        return 0;
    }
    // The file the reply names in "exec" is never started; the update folder
    // is opened instead, so that the player sees what came and decides. The
    // files arrive from whatever answers the update address, unsigned and
    // possibly over plain HTTP: starting one would let that server, or anyone
    // between it and the player, run a program of their choosing on the
    // player's machine with the player's rights. Nothing downloaded is ever
    // run, and the folder is all the shell opener accepts here (it refuses
    // files). The check still counts as done (1), so start-up ends as it
    // would once an installer had been started.
    win::ShellOpen(win::ToHostPath(std::wstring_view(update_folder())).string());
    return 1;
}

}  // namespace app
