// Date and time texts of file times in local time.
#include "platform/win/date_format.h"

#include <cstdio>
#include <ctime>

namespace win {
namespace {

// The local calendar time of a file time; times before 1970 read as 1970.
std::tm LocalTime(const FileTime& time) {
    const auto seconds = static_cast<std::time_t>(UnixSecondsOf(time));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) local = {};
    return local;
}

}  // namespace

std::string GetDateFormat(const FileTime& time) {
    const std::tm local = LocalTime(time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

std::string GetTimeFormat(const FileTime& time) {
    const std::tm local = LocalTime(time);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace win
