// Folders and path mapping.
#include "platform/win/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/win/code_page.h"

namespace win {
namespace {

// Guards g_program_folder_override, where an empty path means that no override is set.
std::mutex g_override_mutex;
std::filesystem::path g_program_folder_override;

// A system path as a host path: UTF-8 with slashes.
std::string HostText(std::wstring_view system_path) {
    // Most paths are ASCII, which needs no converter.
    std::string narrow(system_path.size(), '\0');
    // Copies character by character until the first non-ASCII one; the partial copy is then
    // dropped and the whole path converted again.
    for (std::size_t i = 0; i < system_path.size(); ++i) {
        // The unsigned cast makes a negative wchar_t a large value, so it takes the converter
        // route too.
        const auto c = static_cast<std::uint32_t>(system_path[i]);
        if (c >= 0x80) {
            narrow = ToNarrow(kCodePageUtf8, system_path);
            for (char& byte : narrow) {
                if (byte == '\\') byte = '/';  // UTF-8 trail bytes are never ASCII
            }
            return narrow;
        }
        narrow[i] = c == L'\\' ? '/' : static_cast<char>(c);
    }
    return narrow;
}

std::wstring WideFromUtf8(const std::string& utf8) {
    return ToWide(kCodePageUtf8, utf8);
}

// A variable set to an empty string counts as unset, so callers move on to their next choice.
std::filesystem::path EnvPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return {};
    return std::filesystem::path(value);
}

// When this is set, the documents folder, the temporary folder and the registry store all lie
// below it, ahead of the other variables.
std::filesystem::path HomeRoot() {
    return EnvPath("SOLVENK_HOME");
}

std::filesystem::path UserHome() {
    std::filesystem::path home = EnvPath("HOME");
    return home.empty() ? std::filesystem::path("/tmp") : home;
}

// Reads the link the kernel keeps to the running binary; on failure the path is empty, and so are
// the names built from it.
std::filesystem::path ExecutablePath() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe;
}

}  // namespace

std::wstring FromHostPath(const std::filesystem::path& host_path) {
    std::wstring wide = WideFromUtf8(host_path.string());
    for (auto& c : wide) {
        if (c == L'/') c = L'\\';
    }
    return wide;
}

DiskPath ToDiskPath(std::wstring_view system_path) {
    return ResolveOnDisk(HostText(system_path));
}

// Drops the presence, so a path not on disk still comes back, with its missing components as
// given, and can serve to create a file.
std::filesystem::path ToHostPath(std::wstring_view system_path) {
    return std::filesystem::path(ToDiskPath(system_path).path);
}

// Widens from the thread's ANSI code page first, so narrow and wide paths resolve by the same
// route.
std::filesystem::path ToHostPath(std::string_view system_path) {
    if (system_path.empty()) return {};
    return ToHostPath(std::wstring_view(ToWide(kCodePageThreadAnsi, system_path)));
}

// Only converts the text and turns the backslashes; the disk is not consulted, so "Data\A.dat"
// becomes "Data/A.dat" whatever case is stored there.
std::filesystem::path ToRelativeHostPath(std::string_view system_path) {
    return std::filesystem::path(HostText(ToWide(kCodePageThreadAnsi, system_path)));
}

// Passing an empty path removes the override.
void OverrideProgramFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(g_override_mutex);
    g_program_folder_override = folder;
}

std::wstring GetModuleFileName() {
    {
        // The lock is held while the override is both tested and used, so it cannot change in
        // between.
        std::lock_guard lock(g_override_mutex);
        if (!g_program_folder_override.empty())
            return FromHostPath(g_program_folder_override / "solvenk");
    }
    return FromHostPath(ExecutablePath());
}

std::wstring GetProgramFolder() {
    {
        std::lock_guard lock(g_override_mutex);
        if (!g_program_folder_override.empty()) return FromHostPath(g_program_folder_override);
    }
    return FromHostPath(ExecutablePath().parent_path());
}

std::wstring GetDocumentsFolder() {
    std::filesystem::path root = HomeRoot();
    if (!root.empty()) return FromHostPath(root / "Documents");
    // Without a home root, the XDG variable comes first, then "Documents" in the user's home,
    // which itself falls back to /tmp.
    std::filesystem::path documents = EnvPath("XDG_DOCUMENTS_DIR");
    if (documents.empty()) documents = UserHome() / "Documents";
    return FromHostPath(documents);
}

std::wstring GetTempFolder() {
    std::filesystem::path root = HomeRoot();
    // Only names the folder; nothing here creates it.
    std::filesystem::path temp = !root.empty() ? root / "Temp" : EnvPath("TMPDIR");
    if (temp.empty()) temp = "/tmp";
    std::wstring wide = FromHostPath(temp);
    // The result ends in a backslash so that a file name can be appended directly: "/tmp" gives
    // "\tmp\".
    if (wide.empty() || wide.back() != L'\\') wide.push_back(L'\\');
    return wide;
}

// Returns a host path, not a system path like the folder calls above. With only HOME=/home/u set,
// it is /home/u/.config/solvenk/registry.dat.
std::filesystem::path RegistryStorePath() {
    std::filesystem::path root = HomeRoot();
    if (!root.empty()) return root / "registry.dat";
    std::filesystem::path config = EnvPath("XDG_CONFIG_HOME");
    if (config.empty()) config = UserHome() / ".config";
    return config / "solvenk" / "registry.dat";
}

}  // namespace win
