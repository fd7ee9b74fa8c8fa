// Folders and path mapping.
#include "platform/win/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/win/code_page.h"

namespace win {
namespace {

std::mutex g_override_mutex;
std::filesystem::path g_program_folder_override;

std::filesystem::path Utf8Path(const std::wstring& wide) {
    return std::filesystem::path(ToNarrow(kCodePageUtf8, wide));
}

std::wstring WideFromUtf8(const std::string& utf8) {
    return ToWide(kCodePageUtf8, utf8);
}

std::filesystem::path EnvPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return {};
    return std::filesystem::path(value);
}

std::filesystem::path HomeRoot() {
    return EnvPath("SOLVENK_HOME");
}

std::filesystem::path UserHome() {
    std::filesystem::path home = EnvPath("HOME");
    return home.empty() ? std::filesystem::path("/tmp") : home;
}

std::filesystem::path ExecutablePath() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe;
}

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

// Finds each component on disk, exactly or else ignoring case; components
// that do not exist are kept as given.
std::filesystem::path ResolveCase(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::exists(path, error)) return path;
    std::filesystem::path resolved = path.root_path();
    bool on_disk = true;
    for (const auto& component : path.relative_path()) {
        if (component.empty()) continue;
        std::filesystem::path candidate = resolved / component;
        if (on_disk && !std::filesystem::exists(candidate, error)) {
            on_disk = false;
            const std::wstring wanted = WideFromUtf8(component.string());
            std::filesystem::directory_iterator it(resolved.empty() ? "." : resolved, error);
            for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
                const std::filesystem::path name = it->path().filename();
                if (EqualsIgnoringCase(WideFromUtf8(name.string()), wanted)) {
                    candidate = resolved / name;
                    on_disk = true;
                    break;
                }
            }
        }
        resolved = std::move(candidate);
    }
    return resolved;
}

}  // namespace

std::wstring FromHostPath(const std::filesystem::path& host_path) {
    std::wstring wide = WideFromUtf8(host_path.string());
    for (auto& c : wide) {
        if (c == L'/') c = L'\\';
    }
    return wide;
}

std::filesystem::path ToHostPath(std::wstring_view system_path) {
    std::wstring slashed(system_path);
    for (auto& c : slashed) {
        if (c == L'\\') c = L'/';
    }
    return ResolveCase(Utf8Path(slashed));
}

std::filesystem::path ToHostPath(std::string_view system_path) {
    if (system_path.empty()) return {};
    return ToHostPath(std::wstring_view(ToWide(kCodePageThreadAnsi, system_path)));
}

std::filesystem::path ToRelativeHostPath(std::string_view system_path) {
    std::wstring slashed = ToWide(kCodePageThreadAnsi, system_path);
    for (auto& c : slashed) {
        if (c == L'\\') c = L'/';
    }
    return Utf8Path(slashed);
}

void OverrideProgramFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(g_override_mutex);
    g_program_folder_override = folder;
}

std::wstring GetModuleFileName() {
    {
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
    std::filesystem::path documents = EnvPath("XDG_DOCUMENTS_DIR");
    if (documents.empty()) documents = UserHome() / "Documents";
    return FromHostPath(documents);
}

std::wstring GetTempFolder() {
    std::filesystem::path root = HomeRoot();
    std::filesystem::path temp = !root.empty() ? root / "Temp" : EnvPath("TMPDIR");
    if (temp.empty()) temp = "/tmp";
    std::wstring wide = FromHostPath(temp);
    if (wide.empty() || wide.back() != L'\\') wide.push_back(L'\\');
    return wide;
}

std::filesystem::path RegistryStorePath() {
    std::filesystem::path root = HomeRoot();
    if (!root.empty()) return root / "registry.dat";
    std::filesystem::path config = EnvPath("XDG_CONFIG_HOME");
    if (config.empty()) config = UserHome() / ".config";
    return config / "solvenk" / "registry.dat";
}

}  // namespace win
