// Language names of locale texts.
#include "platform/sysinfo/user_language.h"

#include <cstdlib>

namespace sysinfo {
namespace {

struct LanguageName {
    const char* locale;  // language, or language_TERRITORY
    const char* name;
};

// Territory rows come before the bare language row of the same language.
// Covers the languages the game is most likely to meet; others show their
// language code.
constexpr LanguageName kNames[] = {
    {"ja", "Japanese"},
    {"en_US", "English (United States)"},
    {"en_GB", "English (United Kingdom)"},
    {"en_AU", "English (Australia)"},
    {"en_CA", "English (Canada)"},
    {"en", "English (United States)"},
    {"zh_TW", "Chinese (Traditional)"},
    {"zh_HK", "Chinese (Traditional)"},
    {"zh", "Chinese (Simplified)"},
    {"ko", "Korean"},
    {"de", "German (Germany)"},
    {"fr", "French (France)"},
    {"es", "Spanish (Spain)"},
    {"it", "Italian (Italy)"},
    {"pt_BR", "Portuguese (Brazil)"},
    {"pt", "Portuguese (Portugal)"},
    {"ru", "Russian"},
    {"nl", "Dutch (Netherlands)"},
    {"pl", "Polish"},
    {"sv", "Swedish"},
};

}  // namespace

std::string LanguageNameOfLocale(std::string_view locale) {
    const size_t cut = locale.find_first_of(".@");
    const std::string_view base = locale.substr(0, cut);
    if (base.empty() || base == "C" || base == "POSIX") return "Language Neutral";
    const std::string_view language = base.substr(0, base.find('_'));
    for (const LanguageName& row : kNames) {
        const std::string_view key = row.locale;
        if (key == base || key == language) return row.name;
    }
    return std::string(language);
}

std::string UserLanguageName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return LanguageNameOfLocale(value);
    }
    return LanguageNameOfLocale("");
}

}  // namespace sysinfo
