// The fallback converter over iconv. It is the rare path (code pages the
// system converter refuses), so each call opens its own descriptor.
#include "platform/win/mlang.h"

#include "platform/win/iconv_run.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <vector>

namespace win {
namespace {

// Converts text between wide characters and a fixed set of encodings through iconv. Both entry
// points take the same path: check the arguments, look up the iconv name for the code page, open a
// descriptor for this call, convert the whole input into a byte buffer, then let Store report the
// size or copy the units out. The source count is written back only when Store succeeds, so after
// a failed call it still holds the caller's value.
struct Encoding {
    Dword code_page;
    const char* iconv_name;
};

// Two numbers may share a name: 20932 and 51932 both open EUC-JP. The UTF-16 and UTF-32 rows name
// their byte order, so iconv writes no byte order mark for them.
constexpr Encoding kEncodings[] = {
    {437, "CP437"},         {850, "CP850"},         {874, "CP874"},         {932, "CP932"},
    {936, "CP936"},         {949, "CP949"},         {950, "CP950"},         {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},     {1250, "CP1250"},       {1251, "CP1251"},       {1252, "CP1252"},
    {1253, "CP1253"},       {1254, "CP1254"},       {1255, "CP1255"},       {1256, "CP1256"},
    {1257, "CP1257"},       {1258, "CP1258"},       {10000, "MACINTOSH"},   {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},    {20127, "ASCII"},       {20866, "KOI8-R"},      {20932, "EUC-JP"},
    {20936, "GB2312"},      {21866, "KOI8-U"},      {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"}, {50220, "ISO-2022-JP"}, {50225, "ISO-2022-KR"}, {51932, "EUC-JP"},
    {51936, "EUC-CN"},      {51949, "EUC-KR"},      {54936, "GB18030"},     {65000, "UTF-7"},
    {65001, "UTF-8"},
};

// A linear search; null means the number is not in the table, which both callers turn into kSFalse
// with a destination count of 0.
const char* IconvName(Dword code_page) {
    for (const Encoding& encoding : kEncodings) {
        if (encoding.code_page == code_page) return encoding.iconv_name;
    }
    return nullptr;
}

// Counts in units of Out, not bytes: with a four-byte wchar_t, 12 bytes are 3 units. No
// terminating zero is added.
template <class Out>
Hresult Store(const std::vector<char>& bytes, Out* destination, int* destination_count) {
    const size_t count = bytes.size() / sizeof(Out);
    // The size query comes before the capacity check, so a null destination succeeds whatever
    // capacity was passed.
    if (destination == nullptr || *destination_count == 0) {
        *destination_count = static_cast<int>(count);
        return kSOk;
    }
    // The sign is tested first because a negative capacity cast to size_t would turn huge and let
    // the copy run. On this failure the buffer and the count stay as they were.
    if (*destination_count < 0 || count > static_cast<size_t>(*destination_count)) return kEFail;
    std::memcpy(destination, bytes.data(), count * sizeof(Out));
    *destination_count = static_cast<int>(count);
    return kSOk;
}

}  // namespace

Hresult ConvertINetMultiByteToUnicode(Dword* /*mode*/, Dword encoding, const char* source,
                                      int* source_count, wchar_t* destination,
                                      int* destination_count) {
    // A null source passes only with a count of 0; null with -1 is refused here, so the length
    // scan below never reads through null.
    if (source_count == nullptr || destination_count == nullptr || *source_count < -1 ||
        (source == nullptr && *source_count != 0)) {
        return kEInvalidArg;
    }
    const char* name = IconvName(encoding);
    if (name == nullptr) {
        *destination_count = 0;
        return kSFalse;
    }
    IconvDescriptor descriptor("WCHAR_T", name);
    if (!descriptor.ok()) return kSFalse;
    const size_t size =
        *source_count == -1 ? std::strlen(source) : static_cast<size_t>(*source_count);
    const wchar_t replacement = L'\uFFFD';
    std::vector<char> bytes;
    if (!IconvRun(descriptor.get(), source, size, 1, &replacement, sizeof(replacement), bytes)) {
        return kEFail;
    }
    const Hresult result = Store(bytes, destination, destination_count);
    // A count of -1 is replaced by the measured length, so "abc" gives 3; a size query updates it
    // too.
    if (result == kSOk) *source_count = static_cast<int>(size);
    return result;
}

Hresult ConvertINetUnicodeToMultiByte(Dword* /*mode*/, Dword encoding, const wchar_t* source,
                                      int* source_count, char* destination,
                                      int* destination_count) {
    if (source_count == nullptr || destination_count == nullptr || *source_count < -1 ||
        (source == nullptr && *source_count != 0)) {
        return kEInvalidArg;
    }
    const char* name = IconvName(encoding);
    if (name == nullptr) {
        *destination_count = 0;
        return kSFalse;
    }
    IconvDescriptor descriptor(name, "WCHAR_T");
    if (!descriptor.ok()) return kSFalse;
    const size_t count =
        *source_count == -1 ? std::wcslen(source) : static_cast<size_t>(*source_count);
    std::vector<char> bytes;
    // The count is in wide characters but the converter takes bytes: 5 characters of four bytes go
    // in as 20.
    if (!IconvRun(descriptor.get(), reinterpret_cast<const char*>(source), count * sizeof(wchar_t),
                  sizeof(wchar_t), "?", 1, bytes)) {
        return kEFail;
    }
    const Hresult result = Store(bytes, destination, destination_count);
    if (result == kSOk) *source_count = static_cast<int>(count);
    return result;
}

}  // namespace win
