// The date and time texts of a file time in the user's default formats, as
// the system's date and time formatting gives them. This system's formats are
// fixed: the short date "yyyy/MM/dd" and the time "H:mm:ss", in local time.
#pragma once

#include <string>

#include "platform/win/file.h"

namespace win {

std::string GetDateFormat(const FileTime& time);
std::string GetTimeFormat(const FileTime& time);

}  // namespace win
