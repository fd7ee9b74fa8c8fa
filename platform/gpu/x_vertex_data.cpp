// The extra vertex data blocks of X-file meshes, read into drawable types.
#include "platform/gpu/x_vertex_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/types.h"

namespace gpu {
namespace {

// Element types beyond the ones the meshes draw (the values Direct3D gives
// them, which the files carry).
constexpr std::uint8_t kDeclShort2 = 6;
constexpr std::uint8_t kDeclShort4 = 7;
constexpr std::uint8_t kDeclUByte4N = 8;
constexpr std::uint8_t kDeclShort2N = 9;
constexpr std::uint8_t kDeclShort4N = 10;
constexpr std::uint8_t kDeclUShort2N = 11;
constexpr std::uint8_t kDeclUShort4N = 12;
constexpr std::uint8_t kDeclUDec3 = 13;
constexpr std::uint8_t kDeclDec3N = 14;
constexpr std::uint8_t kDeclFloat16x2 = 15;
constexpr std::uint8_t kDeclFloat16x4 = 16;

// Bytes one value of the type takes in the file; 0 for an unknown type.
std::uint32_t FileTypeSize(std::uint8_t type) {
    // Types not listed are sized by DeclTypeSize. ReadDeclData relies on the 0 for unknown types
    // to reject a declaration.
    switch (type) {
        case kDeclShort2:
        case kDeclUByte4N:
        case kDeclShort2N:
        case kDeclUShort2N:
        case kDeclUDec3:
        case kDeclDec3N:
        case kDeclFloat16x2:
            return 4;
        case kDeclShort4:
        case kDeclShort4N:
        case kDeclUShort4N:
        case kDeclFloat16x4:
            return 8;
        default:
            return DeclTypeSize(type);
    }
}

// The type a value is held in once read.
std::uint8_t HeldType(std::uint8_t type) {
    // Must agree with Convert, which writes as many floats as the type returned here holds: a
    // kDeclShort2 takes 4 bytes in the file and 8 as two floats. A type added to one switch needs
    // its case in the other two.
    switch (type) {
        case kDeclShort2:
        case kDeclShort2N:
        case kDeclUShort2N:
        case kDeclFloat16x2:
            return kDeclFloat2;
        case kDeclUDec3:
        case kDeclDec3N:
            return kDeclFloat3;
        case kDeclShort4:
        case kDeclUByte4N:
        case kDeclShort4N:
        case kDeclUShort4N:
        case kDeclFloat16x4:
            return kDeclFloat4;
        default:
            return type;
    }
}

// A half has 1 sign bit, 5 exponent bits with bias 15 and 10 mantissa bits. 0x3C00 has exponent 15
// and mantissa 0, so it gives 1024 * 2^-10 = 1. Exponent 0 has no hidden leading bit, so 0x0001 is
// 2^-24, and exponent 31 marks infinity or NaN.
float HalfToFloat(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    float value;
    if (exponent == 0)
        value = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        value = mantissa == 0 ? INFINITY : NAN;
    else
        value = std::ldexp(float(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) != 0 ? -value : value;
}

// Converts one value of the file's `type` at `in` into its held type at
// `out`.
void Convert(std::uint8_t type, const std::uint8_t* in, std::uint8_t* out) {
    float f[4] = {};
    std::size_t count = 0;
    // Built from bytes, as the input may be unaligned; s16 reads the same bits as signed, so
    // 0xFFFF becomes -1.
    const auto u16 = [&](int i) { return std::uint16_t(in[2 * i] | in[2 * i + 1] << 8); };
    const auto s16 = [&](int i) { return std::int16_t(u16(i)); };
    switch (type) {
        case kDeclShort2:
        case kDeclShort4:
            count = type == kDeclShort2 ? 2 : 4;
            for (std::size_t i = 0; i < count; ++i) f[i] = float(s16(int(i)));
            break;
        case kDeclShort2N:
        case kDeclShort4N:
            count = type == kDeclShort2N ? 2 : 4;
            // Division by 32767 maps 32767 to 1 but takes -32768 slightly below -1, hence the
            // clamp.
            for (std::size_t i = 0; i < count; ++i)
                f[i] = std::max(-1.0f, float(s16(int(i))) / 32767.0f);
            break;
        case kDeclUShort2N:
        case kDeclUShort4N:
            count = type == kDeclUShort2N ? 2 : 4;
            for (std::size_t i = 0; i < count; ++i) f[i] = float(u16(int(i))) / 65535.0f;
            break;
        case kDeclUByte4N:
            count = 4;
            for (std::size_t i = 0; i < count; ++i) f[i] = float(in[i]) / 255.0f;
            break;
        case kDeclUDec3:
        case kDeclDec3N: {
            count = 3;
            // The top byte is shifted as unsigned, because shifting it as an int could run into
            // the sign bit.
            const std::uint32_t word =
                std::uint32_t(in[0] | in[1] << 8 | in[2] << 16) | std::uint32_t(in[3]) << 24;
            for (std::size_t i = 0; i < count; ++i) {
                // The first component lies in the lowest 10 bits; the top 2 bits of the word are
                // ignored.
                const std::uint32_t bits = (word >> (10 * i)) & 0x3FF;
                // The unsigned form is not normalised, so 1023 stays 1023.0.
                if (type == kDeclUDec3) {
                    f[i] = float(bits);
                } else {
                    // Sign-extends 10 bits: 1023 becomes -1, and 512 becomes -512, which over 511
                    // falls below -1 and is clamped.
                    const int value = bits >= 512 ? int(bits) - 1024 : int(bits);
                    f[i] = std::max(-1.0f, float(value) / 511.0f);
                }
            }
            break;
        }
        case kDeclFloat16x2:
        case kDeclFloat16x4:
            count = type == kDeclFloat16x2 ? 2 : 4;
            for (std::size_t i = 0; i < count; ++i) f[i] = HalfToFloat(u16(int(i)));
            break;
        default:
            // HeldType leaves these types unchanged, so the input and output sizes are equal and a
            // plain copy is enough.
            std::memcpy(out, in, DeclTypeSize(type));
            return;
    }
    std::memcpy(out, f, count * 4);
}

// Makes no bounds check; callers must first make sure that 4 bytes exist at `at`.
std::uint32_t U32(const std::vector<std::uint8_t>& data, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, data.data() + at, 4);
    return v;
}

// Reads the DWORD count and the values that follow `at`, one vertex of the
// file elements after another, into `out` in held types.
bool ReadValues(const std::vector<std::uint8_t>& data, std::size_t at,
                const std::vector<VertexElement>& file_elements, std::uint32_t vertex_count,
                XVertexData* out) {
    // Both callers pass an `at` no larger than the data size, so the subtraction cannot wrap.
    if (data.size() - at < 4) return false;
    // Held in 64 bits so that words * 4 cannot overflow for a large count.
    const std::uint64_t words = U32(data, at);
    at += 4;
    if (words * 4 > data.size() - at) return false;
    std::uint32_t file_stride = 0;
    out->elements.clear();
    out->stride = 0;
    for (const VertexElement& e : file_elements) {
        VertexElement held = e;
        held.type = HeldType(e.type);
        // Offsets are packed anew, since held types can be wider than those in the file. A
        // three-float element followed by kDeclShort2 takes 12 + 4 = 16 bytes in the file but 12 +
        // 8 = 20 when held, with the second element at offset 12.
        held.offset = std::uint16_t(out->stride);
        out->elements.push_back(held);
        out->stride += DeclTypeSize(held.type);
        file_stride += FileTypeSize(e.type);
    }
    // Spare words at the end are accepted, too few are not: 10 vertices of 16 bytes need at least
    // 40 words. The elements and stride in `out` are already replaced here, so `out` is of use
    // only after a true result.
    if (file_stride == 0 || std::uint64_t(file_stride) * vertex_count > words * 4) return false;
    out->values.assign(std::size_t(out->stride) * vertex_count, 0);
    for (std::uint32_t v = 0; v < vertex_count; ++v) {
        const std::uint8_t* in = data.data() + at + std::size_t(v) * file_stride;
        std::uint8_t* held = out->values.data() + std::size_t(v) * out->stride;
        for (std::size_t i = 0; i < file_elements.size(); ++i) {
            // The file stores elements back to back in declaration order, so `in` advances by file
            // sizes while the output follows the new offsets.
            Convert(file_elements[i].type, in, held + out->elements[i].offset);
            in += FileTypeSize(file_elements[i].type);
        }
    }
    return true;
}

}  // namespace

// The data is a DWORD element count, 16 bytes per element, then the word count and values that
// ReadValues takes. With 2 elements the word count lies at offset 36.
bool ReadDeclData(const std::vector<std::uint8_t>& data, std::uint32_t vertex_count,
                  XVertexData* out) {
    if (out == nullptr || data.size() < 4) return false;
    const std::uint32_t count = U32(data, 0);
    if (count > kMaxDeclLength || data.size() < 4 + std::size_t(count) * 16) return false;
    std::vector<VertexElement> elements;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 4 + std::size_t(i) * 16;
        const std::uint32_t type = U32(data, at), method = U32(data, at + 4);
        const std::uint32_t usage = U32(data, at + 8), index = U32(data, at + 12);
        // Checked before narrowing to a byte; otherwise a type of 0x102 would pass as type 2.
        if (type > 0xFF || FileTypeSize(std::uint8_t(type)) == 0 || usage > 0xFF || index > 0xFF)
            return false;
        // The offset is left at 0, because ReadValues assigns the real one.
        elements.push_back({0, 0, std::uint8_t(type), std::uint8_t(method), std::uint8_t(usage),
                            std::uint8_t(index)});
    }
    return ReadValues(data, 4 + std::size_t(count) * 16, elements, vertex_count, out);
}

// The format code lies at offset 0 and the word count at offset 4. The elements come from the code
// instead of from the file.
bool ReadFvfData(const std::vector<std::uint8_t>& data, std::uint32_t vertex_count,
                 XVertexData* out) {
    if (out == nullptr || data.size() < 4) return false;
    const std::uint32_t fvf = U32(data, 0);
    std::vector<VertexElement> elements;
    if ((fvf & kFvfPositionMask) != 0) {
        elements = DeclarationFromFvf(fvf);
    } else {
        // Lay the components out behind a stand-in position, then drop it.
        elements = DeclarationFromFvf(fvf | kFvfXyz);
        // The position comes first in a flexible vertex format. Removing it leaves the later
        // offsets too large, which does no harm because ReadValues computes them again.
        if (!elements.empty()) elements.erase(elements.begin());
    }
    if (elements.empty()) return false;
    return ReadValues(data, 4, elements, vertex_count, out);
}

}  // namespace gpu
