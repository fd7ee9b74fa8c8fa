// Vertex declarations: a vertex layout as a list of elements (stream,
// offset, type, usage), the alternative to a flexible vertex format, and the
// conversions between the two.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/fvf.h"
#include "platform/gpu/unknown.h"

namespace gpu {

struct VertexElement {
    std::uint16_t stream = 0;
    std::uint16_t offset = 0;
    std::uint8_t type = 0;
    std::uint8_t method = 0;
    std::uint8_t usage = 0;
    std::uint8_t usage_index = 0;
    friend bool operator==(const VertexElement&, const VertexElement&) = default;
};

// Element types (the values vertex data written for Direct3D carries).
inline constexpr std::uint8_t kDeclFloat1 = 0;
inline constexpr std::uint8_t kDeclFloat2 = 1;
inline constexpr std::uint8_t kDeclFloat3 = 2;
inline constexpr std::uint8_t kDeclFloat4 = 3;
inline constexpr std::uint8_t kDeclD3dColor = 4;
inline constexpr std::uint8_t kDeclUByte4 = 5;
inline constexpr std::uint8_t kDeclUnused = 17;

// Element usages.
inline constexpr std::uint8_t kDeclUsagePosition = 0;
inline constexpr std::uint8_t kDeclUsageBlendWeight = 1;
inline constexpr std::uint8_t kDeclUsageBlendIndices = 2;
inline constexpr std::uint8_t kDeclUsageNormal = 3;
inline constexpr std::uint8_t kDeclUsagePSize = 4;
inline constexpr std::uint8_t kDeclUsageTexCoord = 5;
inline constexpr std::uint8_t kDeclUsageTangent = 6;
inline constexpr std::uint8_t kDeclUsageBinormal = 7;
inline constexpr std::uint8_t kDeclUsagePositionT = 9;
inline constexpr std::uint8_t kDeclUsageColor = 10;

// The element that ends a declaration.
inline constexpr VertexElement kDeclEnd{0xFF, 0, kDeclUnused, 0, 0, 0};
// The most elements a declaration holds, its end included.
inline constexpr std::size_t kMaxDeclLength = 65;

// Bytes of one element of `type`; 0 for an unknown type.
std::uint32_t DeclTypeSize(std::uint8_t type);

// The elements of a declaration up to (not including) its end element.
std::vector<VertexElement> DeclarationElements(const VertexElement* declaration);
// Bytes of one vertex of `stream`: the end of its furthest element.
std::uint32_t DeclarationVertexSize(const std::vector<VertexElement>& elements,
                                    std::uint32_t stream = 0);
// The declaration of a flexible vertex format; empty when it is invalid.
std::vector<VertexElement> DeclarationFromFvf(std::uint32_t fvf);
// The flexible vertex format of the same layout, or 0 when none has it.
std::uint32_t FvfFromDeclaration(const std::vector<VertexElement>& elements);
// The layout the back ends draw with. Only stream 0 is drawn; the position
// must be the first three or four floats, blend weights follow it directly;
// otherwise the layout is invalid.
FvfLayout LayoutOfDeclaration(const std::vector<VertexElement>& elements);

class VertexDeclaration : public Unknown {
public:
    explicit VertexDeclaration(std::vector<VertexElement> elements)
        : elements_(std::move(elements)), layout_(LayoutOfDeclaration(elements_)) {}
    // The elements followed by the end element.
    std::vector<VertexElement> GetDeclaration() const;
    const std::vector<VertexElement>& elements() const { return elements_; }
    const FvfLayout& layout() const { return layout_; }

private:
    std::vector<VertexElement> elements_;
    FvfLayout layout_;
};

}  // namespace gpu
