// The standard regular expressions, included without GCC 12's false "may be
// used uninitialized" reports inside <regex>'s std::function members at -O1.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
