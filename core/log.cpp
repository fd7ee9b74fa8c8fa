// The log file and the log stream.
#include "core/log.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <vector>

#include "core/product.h"
#include "platform/win/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/file.h"
#include "platform/win/folders.h"
#include "platform/win/format.h"
#include "platform/win/utf16le.h"

// Text from the formatted calls and from the log stream ends up in log_write, which sends it to
// the debugger and appends it to a file. The switch is tested by the callers above log_write, not
// by log_write itself. The file is written only after log_file_path has been called once to build
// the path. A stream flush takes the stream lock and then the file mutex, so code that holds the
// file mutex must not log or flush.
std::int32_t log_enabled = 1;

namespace {

// Guards the log path and serialises appends, so that two threads logging at
// once both reach the file, one whole line after the other.
std::mutex g_file_mutex;
std::wstring g_log_path;

std::wstring WidenAnsi(const char* text, size_t length) {
    return win::ToWide(win::kCodePageThreadAnsi, std::string_view(text, length));
}

}  // namespace

const wchar_t* log_file_path() {
    std::lock_guard lock(g_file_mutex);
    if (g_log_path.empty()) {
        g_log_path = win::GetDocumentsFolder() + L"\\" + product::kMakerW + L"\\" +
                     product::kProductKeyW + L"\\" + product::kProductCodeW + L".log";
    }
    // The pointer refers to the shared string and stays valid until reset_log_for_testing clears
    // it.
    return g_log_path.c_str();
}

void log_write(const wchar_t* text) {
    if (text == nullptr || *text == L'\0') return;
    const size_t length = std::wcslen(text);
    // Debugger output comes before the lock and the path test, so it appears even when the file
    // cannot be opened.
    win::OutputDebugText(std::wstring_view(text, length));

    std::lock_guard lock(g_file_mutex);
    if (g_log_path.empty()) return;
    win::File file =
        win::File::Open(g_log_path, win::FileAccess::kWrite, win::Disposition::kOpenAlways);
    if (!file.is_open()) return;
    const std::int64_t end = file.Seek(0, win::SeekOrigin::kEnd);
    if (end < 0) return;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(length * 2 + 2);
    // Only an empty file gets the byte order mark, in the same write as the text: "ab" becomes FF
    // FE 61 00 62 00.
    if (end == 0) {
        bytes.push_back(0xFF);
        bytes.push_back(0xFE);
    }
    // wchar_t is 32-bit here; the file holds UTF-16 little-endian units.
    win::AppendUtf16Le(std::wstring_view(text, length), bytes);
    win::Dword written = 0;
    file.Write(bytes.data(), static_cast<win::Dword>(bytes.size()), &written);
}

void log_write_narrow(const char* text) {
    if (text == nullptr || *text == '\0') return;
    const std::wstring wide = WidenAnsi(text, std::strlen(text));
    log_write(wide.c_str());
}

void log_printf(const char* format, ...) {
    if (log_enabled == 0) return;
    va_list args;
    va_start(args, format);
    std::string line = win::FormatV(format, args);
    va_end(args);
    // The cut comes before the line end is added, so even a shortened line ends in "\r\n".
    if (line.size() > static_cast<size_t>(kLogLineLimit)) line.resize(kLogLineLimit);
    line += "\r\n";
    const std::wstring wide = WidenAnsi(line.data(), line.size());
    log_write(wide.c_str());
}

void log_wprintf(const wchar_t* format, ...) {
    if (log_enabled == 0) return;
    va_list args;
    va_start(args, format);
    std::wstring line = win::FormatV(format, args);
    va_end(args);
    if (line.size() > static_cast<size_t>(kLogLineLimit)) line.resize(kLogLineLimit);
    line += L"\r\n";
    log_write(line.c_str());
}

void log_puts(const char* text) {
    if (log_enabled == 0) return;
    log_write_narrow(text);
}

std::ostream& log_endl(std::ostream& stream) {
    stream.put('\r');
    stream.put('\n');
    stream.flush();
    return stream;
}

namespace vessik::LOG {

logstreambuf::logstreambuf() {
    // No put area is set, so each inserted character arrives through overflow and gathers in
    // pending_.
    pending_.reserve(4096);
}

logstreambuf::~logstreambuf() {
    sync();
}

logstreambuf::int_type logstreambuf::overflow(int_type ch) {
    std::lock_guard lock(get_lock());
    // Zero characters are dropped because sync passes the line on as a C string, which would end
    // at the first one. The returned 0 is not eof and so means success.
    if (!traits_type::eq_int_type(ch, traits_type::eof()) && ch != 0) {
        pending_.push_back(traits_type::to_char_type(ch));
    }
    return 0;
}

int logstreambuf::sync() {
    std::lock_guard lock(get_lock());
    if (pending_.empty()) return 0;
    // While logging is off the pending text is discarded, not kept for later.
    if (log_enabled != 0) log_write_narrow(pending_.c_str());
    pending_.clear();
    return 0;
}

// Recursive, so that a caller can hold it across several insertions while overflow and sync take
// it again.
std::recursive_mutex& get_lock() {
    static std::recursive_mutex lock;
    return lock;
}

std::ostream& get_logstream() {
    // Creates the lock before the buffer, so it is destroyed after it; the buffer's destructor
    // still locks when it syncs.
    get_lock();
    static logstreambuf buffer;
    static std::ostream stream(&buffer);
    return stream;
}

}  // namespace vessik::LOG

void reset_log_for_testing() {
    // The flush must come before the lock, since it can reach log_write, which takes the same
    // non-recursive mutex. Pending text also goes out under the old path and switch.
    vessik::LOG::get_logstream().flush();
    std::lock_guard lock(g_file_mutex);
    g_log_path.clear();
    log_enabled = 1;
}
