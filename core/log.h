// The log: the system's one diagnostic channel. Every line goes to the
// debugger output and is appended to the UTF-16LE file "solvenk_1.log" in the
// user folder (the file starts with FF FE). There are no levels; one switch
// turns formatted logging off.
#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

// 1 at start; while 0, log_printf, log_wprintf, log_puts and the log stream
// write nothing. log_write and log_write_narrow ignore it. Scripts flip it.
extern std::int32_t log_enabled;

// Longest formatted line kept, in characters, before "\r\n" is added.
inline constexpr int kLogLineLimit = 131066;

// Formats (Windows printf meaning, narrow text in code page 932), appends
// "\r\n" and writes the line.
void log_printf(const char* format, ...);
void log_wprintf(const wchar_t* format, ...);
// Writes the text unchanged (no line end added) when logging is on.
void log_puts(const char* text);
// Converts from code page 932 and writes; ignores the switch.
void log_write_narrow(const char* text);
// Sends the text to the debugger output and appends it to the log file once
// its path is built; ignores the switch. Safe from any thread: appends are
// serialised and each is one open, write and close.
void log_write(const wchar_t* text);

// The log file's full path, built on the first call and then kept.
const wchar_t* log_file_path();

// Ends a line on the log stream: writes "\r\n" and flushes it.
std::ostream& log_endl(std::ostream& stream);

namespace vessik::LOG {

// Collects one line from stream insertions; sync writes it out whole.
class logstreambuf : public std::streambuf {
public:
    logstreambuf();
    ~logstreambuf() override;

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    std::string pending_;
};

// The process-wide log stream, created on first use.
std::ostream& get_logstream();
// The lock that guards the log stream's pending line.
std::recursive_mutex& get_lock();

}  // namespace vessik::LOG

// Forgets the log path and switches logging back on, so that each test starts
// as a fresh process would.
void reset_log_for_testing();
