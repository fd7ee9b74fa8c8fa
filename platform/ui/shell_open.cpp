// xdg-open started with an argument vector.
#include "platform/ui/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>

#include "platform/win/folders.h"

// Checks whether a target may go to the desktop's handler and starts xdg-open on those that pass.
// ShellOpen asks ShellOpenAllowed first; an accepted target then goes either to the list in
// g_test_opened, when one is set, or to a child process that a detached thread waits for.
extern char** environ;

namespace win {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char c) {
        return std::tolower(static_cast<unsigned char>(c)) == wanted;
    });
}

// A page of the program's own "doc" folder: a file URL of an existing
// ".html" file right in that folder, with its query.
bool IsProgramDocPage(std::string_view target) {
    constexpr std::string_view kFileScheme = "file://";
    if (!StartsWithNoCase(target, kFileScheme)) return false;
    std::string_view path = target.substr(kFileScheme.size());
    // Without a query or fragment the search gives npos, and substr then keeps the whole path.
    path = path.substr(0, path.find_first_of("?#"));
    constexpr std::string_view kPage = ".html";
    if (path.size() <= kPage.size() || path.substr(path.size() - kPage.size()) != kPage)
        return false;
    const std::filesystem::path file{std::string(path)};
    const std::filesystem::path doc = ToHostPath(std::wstring_view(GetProgramFolder())) / "doc";
    std::error_code error;
    // Normalising first makes "doc/../a.html" count as lying outside "doc".
    return file.lexically_normal().parent_path() == doc.lexically_normal() &&
           std::filesystem::is_regular_file(file, error);
}

}  // namespace

bool ShellOpenAllowed(std::string_view target) {
    // The target is xdg-open's sole argument, so a leading '-' would be read as an option.
    if (target.empty() || target.front() == '-') return false;
    if (StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://") ||
        StartsWithNoCase(target, "mailto:"))
        return target.find_first_of("\r\n") == std::string_view::npos;
    if (IsProgramDocPage(target))
        return std::none_of(target.begin(), target.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(target), error);
}

namespace {
std::vector<std::string>* g_test_opened = nullptr;
}  // namespace

void SetShellOpenRecorderForTesting(std::vector<std::string>* opened) {
    g_test_opened = opened;
}

bool ShellOpen(const std::string& target) {
    if (!ShellOpenAllowed(target)) return false;
    if (g_test_opened != nullptr) {
        g_test_opened->push_back(target);
        return true;
    }
    std::string program = "xdg-open";
    std::string argument = target;
    // posix_spawnp takes writable strings and a null-ended vector, hence the copies above.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // The handler is reaped in the background so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace win
