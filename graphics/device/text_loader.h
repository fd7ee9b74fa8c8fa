// The reader base of the text definition files (model extension and field
// environment files): loads a file whole, cuts it into tokens separated by
// comma, blank, tab, CR and LF ("double-quoted" tokens may hold any of them),
// skips "//" comments to the end of their line, and reports the first error
// as "<class>: error: file(<path>): line(<n>): <message>". A derived reader
// supplies the grammar in Parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The next token of the text at `start` (null: where the last call of this
// position ended), stepping characters by code page 932; the token is cut
// out of the text with a zero byte. Null at the end. `position` keeps the
// place between calls.
char* TokenizeNext(char* start, const char* separators, char** position);

// The row of the word in the table, compared without regard to case; -1
// when it is not there.
int FindKeyword(const char* const* words, std::size_t count, const char* token);
template <std::size_t N>
int FindKeyword(const char* const (&words)[N], const char* token) {
    return FindKeyword(words, N, token);
}

class CTextLoader {
public:
    CTextLoader(const CTextLoader&) = delete;
    CTextLoader& operator=(const CTextLoader&) = delete;
    virtual ~CTextLoader() = default;

    // Writes the finished error text as one log line.
    virtual void Report(const char* text);
    virtual const char* GetSeparators() const { return ", \t\r\n"; }
    // Tests of the first byte or two of a token.
    virtual bool IsComment(const char* token) const;
    virtual bool IsDirective(const char* token) const;
    virtual bool IsInteger(const char* token) const;
    virtual bool IsNumber(const char* token) const;
    // The grammar: `first` is the first token (null for a text without
    // tokens); true when the whole text was accepted.
    virtual bool Parse(const char* first) = 0;
    // Reads and parses a loose file or pack entry; false when it is missing,
    // empty or not accepted.
    virtual bool Load(const char* path);

    bool ParseBuffer(const std::uint8_t* bytes, std::size_t size);
    // The next token after comments, or the current one again when it was
    // pushed back; null at the end.
    const char* NextToken();
    // Reports an error about the current token's line (printf conventions).
    void PrintError(const char* format, ...);

    const std::string& class_name() const { return class_name_; }
    const std::string& file_name() const { return file_name_; }

    // Integer and real values of tokens, stopping at the first character
    // that does not fit: integers as an optional sign and decimal digits,
    // clamped to 32 bits; reals in decimal syntax only (no hexadecimal,
    // "inf" or "nan": "-nan" reads as a lone sign, 0), beyond the float
    // range an infinity.
    static std::int32_t ToInteger(const char* token);
    static float ToReal(const char* token);

protected:
    explicit CTextLoader(const char* class_name) : class_name_(class_name) {}

    const char* current_ = nullptr;  // the token last returned
    bool pushed_back_ = false;       // the next NextToken returns current_ again

private:
    void SkipComments();
    // Offsets just past each line break of the source copy.
    std::size_t LineOf(std::size_t offset) const;

    std::string class_name_;
    std::string file_name_ = "*";
    std::vector<std::uint8_t> source_;
    std::vector<std::size_t> break_ends_;
    char* work_ = nullptr;
    std::size_t work_size_ = 0;
    char* position_ = nullptr;
};
