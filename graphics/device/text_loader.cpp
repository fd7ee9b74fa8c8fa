// The text definition reader base and its tokenizer.
#include "graphics/device/text_loader.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/decimal_real.h"
#include "core/log.h"
#include "platform/win/code_page.h"
#include "vlib/file_access.h"

namespace {

// Bytes of the character at p: two for a lead byte followed by a byte.
std::size_t CharLength(const char* p) {
    // A lead byte directly before the terminator counts as one byte, so stepping by this length
    // never jumps over the zero.
    return win::IsLeadByte932(static_cast<unsigned char>(*p)) && p[1] != '\0' ? 2 : 1;
}

// Compares whole characters, so a two-byte character is never taken for a separator because one of
// its bytes equals one.
bool IsSeparatorChar(const char* p, const char* separators) {
    const std::size_t length = CharLength(p);
    for (const char* s = separators; *s; s += CharLength(s))
        if (CharLength(s) == length && std::memcmp(s, p, length) == 0) return true;
    return false;
}

}  // namespace

char* TokenizeNext(char* start, const char* separators, char** position) {
    char* p = start ? start : *position;
    // The position is null once the end was reported, so further calls with a null start keep
    // returning null.
    if (!p || *p == '\0') {
        *position = nullptr;
        return nullptr;
    }
    while (*p != '\0' && IsSeparatorChar(p, separators)) p += CharLength(p);
    if (*p == '\0') {
        *position = nullptr;
        return nullptr;
    }
    char* token = p;
    if (*p == '"') {
        // A quote never closed runs to the end of the text.
        token = ++p;
        while (*p != '\0' && *p != '"') p += CharLength(p);
        *p = '\0';
    } else {
        while (*p != '\0' && !std::strchr(separators, *p)) ++p;
        *p = '\0';
    }
    *position = token + std::strlen(token) + 1;
    return token;
}

void CTextLoader::Report(const char* text) {
    // Passed as an argument, not as the format, so a percent sign in a quoted token is printed as
    // it stands.
    log_printf("%s", text);
}

bool CTextLoader::IsComment(const char* token) const {
    return token[0] == '/' && token[1] == '/';
}

bool CTextLoader::IsDirective(const char* token) const {
    return token[0] == '@';
}

// Only the first byte is tested: "3x" passes and ToInteger reads 3, and a lone "-" passes and
// reads 0.
bool CTextLoader::IsInteger(const char* token) const {
    return (token[0] >= '0' && token[0] <= '9') || token[0] == '+' || token[0] == '-';
}

bool CTextLoader::IsNumber(const char* token) const {
    return IsInteger(token) || token[0] == '.';
}

std::int32_t CTextLoader::ToInteger(const char* token) {
    errno = 0;
    // strtoll stops at its own limits on overflow and the clamp then narrows the value, so
    // "99999999999" gives 2147483647.
    const long long value = std::strtoll(token, nullptr, 10);
    return std::int32_t(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

float CTextLoader::ToReal(const char* token) {
    return parse_decimal_real_float(token);
}

bool CTextLoader::Load(const char* path) {
    if (!path) return false;
    std::optional<std::vector<std::uint8_t>> bytes = LoadWholeFile(path);
    if (!bytes || bytes->empty()) return false;
    // Set before parsing because PrintError quotes it; a failed read leaves the earlier name in
    // place.
    file_name_ = path;
    return ParseBuffer(bytes->data(), bytes->size());
}

bool CTextLoader::ParseBuffer(const std::uint8_t* bytes, std::size_t size) {
    // Two zero bytes are needed: a token that runs to the end leaves the position one past the
    // first. For "ab" the token starts at 0, the position becomes 3, and the next call must find a
    // zero there.
    std::vector<char> work(size + 2, '\0');
    if (size) std::memcpy(work.data(), bytes, size);
    source_.assign(size + 2, 0);
    if (size) std::memcpy(source_.data(), bytes, size);
    break_ends_.clear();
    // Breaks are collected before tokenizing, which overwrites them with zeros. CR LF counts as
    // one: "a\r\nb" records only offset 3. The padding makes source_[i + 1] readable at the last
    // byte.
    for (std::size_t i = 0; i < size; ++i) {
        if (source_[i] == '\r' && source_[i + 1] == '\n') {
            break_ends_.push_back(i + 2);
            ++i;
        } else if (source_[i] == '\r' || source_[i] == '\n') {
            break_ends_.push_back(i + 1);
        }
    }
    work_ = work.data();
    work_size_ = size;
    pushed_back_ = false;
    current_ = TokenizeNext(work_, GetSeparators(), &position_);
    SkipComments();
    const bool result = Parse(current_);
    // The working text is local to this call, so tokens are valid only while Parse runs; a reader
    // must copy what it keeps.
    work_ = nullptr;
    current_ = nullptr;
    position_ = nullptr;
    return result;
}

const char* CTextLoader::NextToken() {
    if (pushed_back_) {
        pushed_back_ = false;
        return current_;
    }
    current_ = TokenizeNext(nullptr, GetSeparators(), &position_);
    SkipComments();
    return current_;
}

std::size_t CTextLoader::LineOf(std::size_t offset) const {
    return 1 + std::size_t(std::upper_bound(break_ends_.begin(), break_ends_.end(), offset) -
                           break_ends_.begin());
}

void CTextLoader::SkipComments() {
    while (current_ && IsComment(current_)) {
        const std::size_t offset = std::size_t(current_ - work_);
        // Restarts from the break after the comment's first token, not from the tokenizer's
        // position, so the remaining words of the comment are never returned.
        auto next = std::upper_bound(break_ends_.begin(), break_ends_.end(), offset);
        if (next == break_ends_.end() || *next >= work_size_) {
            position_ = nullptr;
            current_ = nullptr;
            return;
        }
        current_ = TokenizeNext(work_ + *next, GetSeparators(), &position_);
    }
}

void CTextLoader::PrintError(const char* format, ...) {
    // With no current token the text has ended, and the error is put on its last line.
    const std::size_t line =
        current_ && work_ ? LineOf(std::size_t(current_ - work_)) : break_ends_.size() + 1;
    char header[8192];
    std::snprintf(header, sizeof header, "%s: error: file(%s): line(%d): ", class_name_.c_str(),
                  file_name_.c_str(), int(line));
    char message[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // Reports longer than the header's buffer are cut.
    std::strncat(header, message, sizeof header - std::strlen(header) - 1);
    Report(header);
}

int FindKeyword(const char* const* words, std::size_t count, const char* token) {
    for (std::size_t i = 0; i < count; ++i)
        if (strcasecmp(token, words[i]) == 0) return static_cast<int>(i);
    return -1;
}
