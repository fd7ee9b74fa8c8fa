// The token stream of an X file: the text lexer and the binary token reader
// give the same tokens, so one parser reads both forms; the zlib-compressed
// forms are inflated first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/x_file.h"

namespace gpu {

enum class XTok {
    kEnd,
    kError,
    kName,     // names and keywords ("template", "array", "DWORD", ...)
    kString,   // text: the quoted text without its quotes
    kNumber,   // text: a number as written
    kInteger,  // binary: one integer
    kIntList,  // binary: a list of integers
    kFloatList,
    kGuid,
    kOBrace,
    kCBrace,
    kOBracket,
    kCBracket,
    kDot,
    kComma,
    kSemicolon,
    kOther,  // punctuation the grammar does not use
};

struct XToken {
    XTok kind = XTok::kEnd;
    std::string text;                 // kName, kString, kNumber
    Guid guid;                        // kGuid
    std::vector<std::uint32_t> ints;  // kInteger, kIntList
    std::vector<double> floats;       // kFloatList
};

// The form of a file, from its 16-byte header.
struct XHeader {
    bool binary = false;
    bool compressed = false;
    bool doubles = false;  // "0064": binary floats are 8 bytes
};

// Reads the "xof 0303txt 0032" header; false when it is not one.
bool ReadXHeader(const std::uint8_t* data, std::size_t size, XHeader* header);

// Inflates the body of a compressed file (after its header) into `out`;
// false when the chunks are broken or the size is not the one announced.
bool InflateXBody(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out);

class XTokenizer {
public:
    XTokenizer(const std::uint8_t* body, std::size_t size, bool binary, bool doubles)
        : p_(body), end_(body + size), binary_(binary), doubles_(doubles) {}

    // The next token; kEnd at the end, kError on broken input (and from then
    // on).
    const XToken& Next();
    const XToken& Peek();
    std::size_t remaining() const { return std::size_t(end_ - p_); }

private:
    void ReadText(XToken& t);
    void ReadBinary(XToken& t);
    bool Take(std::size_t n, const std::uint8_t** at);

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool binary_;
    bool doubles_;
    bool peeked_ = false;
    bool failed_ = false;
    XToken current_;
    XToken next_;
};

// Binary token codes.
namespace xbin {
inline constexpr std::uint16_t kName = 1, kString = 2, kInteger = 3, kGuid = 5, kIntList = 6,
                               kFloatList = 7, kOBrace = 10, kCBrace = 11, kOParen = 12,
                               kCParen = 13, kOBracket = 14, kCBracket = 15, kOAngle = 16,
                               kCAngle = 17, kDot = 18, kComma = 19, kSemicolon = 20,
                               kTemplate = 31, kWord = 40, kDword = 41, kFloat = 42, kDouble = 43,
                               kChar = 44, kUChar = 45, kSWord = 46, kSDword = 47, kVoid = 48,
                               kLpStr = 49, kUnicode = 50, kCString = 51, kArray = 52;
}  // namespace xbin

// The keyword a binary token code stands for, or null.
const char* XBinaryKeyword(std::uint16_t code);

}  // namespace gpu
