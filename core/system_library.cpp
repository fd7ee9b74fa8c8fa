// The kept modules and the system-directory loader.
#include "core/system_library.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/win/last_error.h"

namespace {

// Size of the system-directory buffer, in bytes.
constexpr win::Uint kSystemDirectoryBuffer = 32768;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Joins `name` to `folder` as the shell's path-combining rule does: a name
// with a drive or a leading backslash stands on its own, "." segments are
// dropped and ".." removes the segment before it (never the drive).
std::string combine_path(const std::string& folder, const std::string& name) {
    std::string joined;
    const bool has_drive = name.size() >= 2 && name[1] == ':';
    if (has_drive) {
        joined = name;
    } else if (!name.empty() && is_separator(name[0])) {
        joined = folder.substr(0, folder.size() >= 2 && folder[1] == ':' ? 2 : 0) + name;
    } else {
        // Folder "C:\Windows\System32" with name "mlang.dll" gives
        // "C:\Windows\System32\mlang.dll"; a separator is added only when the folder does not
        // already end in one.
        joined = folder;
        if (!joined.empty() && !is_separator(joined.back())) joined += '\\';
        joined += name;
    }

    std::vector<std::string> segments;
    std::string segment;
    // Runs one position past the last character so that the final segment is stored too; the end
    // test comes first in each condition.
    for (size_t i = 0; i <= joined.size(); ++i) {
        if (i == joined.size() || is_separator(joined[i])) {
            if (segment == "..") {
                // The first segment, normally the drive, is never popped: "C:\a\..\..\b" ends as
                // "C:\b".
                if (segments.size() > 1) segments.pop_back();
            } else if (segment != "." && !(segment.empty() && !segments.empty())) {
                // An empty segment is kept only in first place, so doubled separators collapse
                // while a leading one survives the join.
                segments.push_back(segment);
            }
            segment.clear();
        } else {
            segment += joined[i];
        }
    }
    // Segments are joined with backslashes, so forward slashes in the input come out as
    // backslashes.
    std::string result;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) result += '\\';
        result += segments[i];
    }
    return result;
}

// One module kept loaded from its first request until exit.
class kept_module_t {
public:
    explicit kept_module_t(const char* name) : name_(name) {}
    ~kept_module_t() { reset(); }
    kept_module_t(const kept_module_t&) = delete;
    kept_module_t& operator=(const kept_module_t&) = delete;

    // The lock is held during the load, so simultaneous first requests load the module once.
    // tried_ also remembers a failure: later calls return null without another attempt, and so
    // without setting the last error anew.
    win::Hmodule get() {
        std::lock_guard lock(mutex_);
        if (!tried_) {
            handle_ = load_system_library(name_);
            tried_ = true;
        }
        return handle_;
    }

    // Handles given out earlier must not be used after this, since the reference behind them is
    // released. Clearing tried_ lets the next get() load again, even after a failure.
    void reset() {
        std::lock_guard lock(mutex_);
        if (handle_ != nullptr) win::FreeLibrary(handle_);
        handle_ = nullptr;
        tried_ = false;
    }

private:
    const char* name_;
    std::mutex mutex_;
    win::Hmodule handle_ = nullptr;
    bool tried_ = false;
};

// Construction only stores the name; nothing is loaded until get() is called.
kept_module_t g_kernel32("kernel32.dll");
kept_module_t g_mlang("mlang.dll");

}  // namespace

win::Hmodule load_system_library(const char* name) {
    if (name == nullptr || *name == '\0') {
        win::SetLastError(win::kErrorBadArguments);
        return nullptr;
    }
    std::vector<char> folder(kSystemDirectoryBuffer);
    const win::Uint length = win::GetSystemDirectoryA(folder.data(), kSystemDirectoryBuffer);
    // GetSystemDirectoryA returns 0 on failure and the size it needs when the buffer is too small,
    // so in both cases the buffer holds no usable path. On success the length leaves out the
    // terminator.
    if (length == 0 || length >= kSystemDirectoryBuffer) return nullptr;
    const std::string path = combine_path(std::string(folder.data(), length), name);
    return win::LoadLibraryA(path.c_str());
}

win::Hmodule kernel32_module() {
    return g_kernel32.get();
}

win::Hmodule mlang_module() {
    return g_mlang.get();
}

win::Bool set_dll_directory(const char* path) {
    using set_dll_directory_proc = win::Bool (*)(const char*);
    const auto proc = reinterpret_cast<set_dll_directory_proc>(
        win::GetProcAddress(kernel32_module(), "SetDllDirectoryA"));
    // A missing function gives the same 0 as a failed call, so the result alone does not tell them
    // apart.
    if (proc == nullptr) return 0;
    return proc(path);
}

void reset_system_libraries_for_testing() {
    g_kernel32.reset();
    g_mlang.reset();
}
