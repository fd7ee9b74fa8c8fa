// The name of the user's language, as the system's language-name query gives
// it ("Japanese", "English (United States)").
#pragma once

#include <string>
#include <string_view>

namespace sysinfo {

// From LC_ALL, LC_MESSAGES or LANG, in that order.
std::string UserLanguageName();

// The name for a locale text such as "ja_JP.UTF-8"; "Language Neutral" for
// "C", "POSIX" or an empty text; the bare language code for one not known.
std::string LanguageNameOfLocale(std::string_view locale);

}  // namespace sysinfo
