// Vertex declarations and their flexible-vertex-format equivalents.
#include "platform/gpu/vertex_declaration.h"

#include <algorithm>

#include "platform/gpu/types.h"

namespace gpu {

// Converts vertex layouts between element lists, format codes and the FvfLayout used for drawing.
// DeclarationFromFvf decodes a code and emits its elements in a fixed order; FvfFromDeclaration
// goes the other way and calls it to verify the result, so the two must stay in step.
// LayoutOfDeclaration accepts lists that no format code can express, and VertexDeclaration runs it
// once on construction. The functions share no state, and DeclTypeSize supplies the byte widths,
// its 0 marking a type the layout must refuse.
std::uint32_t DeclTypeSize(std::uint8_t type) {
    switch (type) {
        case kDeclFloat1:
            return 4;
        case kDeclFloat2:
            return 8;
        case kDeclFloat3:
            return 12;
        case kDeclFloat4:
            return 16;
        case kDeclD3dColor:
        case kDeclUByte4:
            return 4;
        default:
            return 0;
    }
}

// Null gives an empty list. Without an end element the copy stops after 64 entries, as the last of
// the 65 places is kept for the end.
std::vector<VertexElement> DeclarationElements(const VertexElement* declaration) {
    std::vector<VertexElement> elements;
    for (std::size_t i = 0; declaration && i + 1 < kMaxDeclLength; ++i) {
        if (declaration[i].stream == 0xFF) break;
        elements.push_back(declaration[i]);
    }
    return elements;
}

// Takes a maximum, not a sum, so gaps and list order make no difference: a Float3 at 0 and a color
// at 12 give 16. A stream without elements gives 0.
std::uint32_t DeclarationVertexSize(const std::vector<VertexElement>& elements,
                                    std::uint32_t stream) {
    std::uint32_t size = 0;
    for (const VertexElement& e : elements)
        if (e.stream == stream) size = std::max(size, e.offset + DeclTypeSize(e.type));
    return size;
}

std::vector<VertexElement> DeclarationFromFvf(std::uint32_t fvf) {
    const FvfLayout layout = DecodeFvf(fvf);
    if (!layout.valid) return {};
    std::vector<VertexElement> out;
    const auto add = [&](std::int32_t offset, std::uint8_t type, std::uint8_t usage,
                         std::uint8_t index) {
        out.push_back({0, std::uint16_t(offset), type, 0, usage, index});
    };
    add(0, layout.position_size == 4 ? kDeclFloat4 : kDeclFloat3,
        layout.pretransformed ? kDeclUsagePositionT : kDeclUsagePosition, 0);
    // Float types are numbered one below their component count, so three weights become type 2,
    // kDeclFloat3, at byte 12 after a three-float position.
    if (layout.blend_weights)
        add(std::int32_t(layout.position_size * 4), std::uint8_t(layout.blend_weights - 1),
            kDeclUsageBlendWeight, 0);
    if (layout.normal >= 0) add(layout.normal, kDeclFloat3, kDeclUsageNormal, 0);
    if (layout.point_size >= 0) add(layout.point_size, kDeclFloat1, kDeclUsagePSize, 0);
    if (layout.diffuse >= 0) add(layout.diffuse, kDeclD3dColor, kDeclUsageColor, 0);
    if (layout.specular >= 0) add(layout.specular, kDeclD3dColor, kDeclUsageColor, 1);
    for (std::uint32_t i = 0; i < layout.tex_count; ++i)
        add(layout.tex_offset[i], std::uint8_t(layout.tex_size[i] - 1), kDeclUsageTexCoord,
            std::uint8_t(i));
    return out;
}

std::uint32_t FvfFromDeclaration(const std::vector<VertexElement>& elements) {
    // Builds the format from the usages, then checks that it lays the
    // elements out at the same places.
    std::uint32_t fvf = 0;
    std::uint32_t tex = 0, tex_bits = 0;
    for (const VertexElement& e : elements) {
        if (e.stream != 0) return 0;
        switch (e.usage) {
            case kDeclUsagePosition:
                fvf |= e.type == kDeclFloat4 ? kFvfXyzW : kFvfXyz;
                break;
            case kDeclUsagePositionT:
                fvf |= kFvfXyzRhw;
                break;
            case kDeclUsageBlendWeight:
                // A position with weights is a format of its own, so the plain position bits are
                // cleared first. Each further weight adds 2: Float3 weights (type 2) give
                // kFvfXyzB1 + 4.
                fvf = (fvf & ~kFvfPositionMask) | (kFvfXyzB1 + 2u * e.type);
                break;
            case kDeclUsageNormal:
                fvf |= kFvfNormal;
                break;
            case kDeclUsagePSize:
                fvf |= kFvfPSize;
                break;
            case kDeclUsageColor:
                fvf |= e.usage_index == 0 ? kFvfDiffuse : kFvfSpecular;
                break;
            case kDeclUsageTexCoord: {
                // Indexed by element type; the format codes one component as 3 and two as 0. Each
                // set takes two bits from bit 16 up, so a Float3 in the second set adds 1 << 18.
                static constexpr std::uint32_t kBits[4] = {3, 0, 1, 2};
                if (e.type > kDeclFloat4) return 0;
                tex_bits |= kBits[e.type] << (16 + 2 * tex);
                ++tex;
                break;
            }
            default:
                return 0;
        }
    }
    fvf |= tex << kFvfTexCountShift | tex_bits;
    // The switch does not look at offsets, methods or element order, so the format is expanded
    // again and compared field by field. A normal at 16 after a Float3 position gives 0, since the
    // format puts it at 12.
    return DeclarationFromFvf(fvf) == elements ? fvf : 0;
}

FvfLayout LayoutOfDeclaration(const std::vector<VertexElement>& elements) {
    FvfLayout layout;
    bool position = false;
    for (const VertexElement& e : elements) {
        if (e.stream != 0) continue;
        const std::uint32_t size = DeclTypeSize(e.type);
        if (size == 0) return {};
        switch (e.usage) {
            case kDeclUsagePosition:
            case kDeclUsagePositionT:
                if (e.offset != 0 || (e.type != kDeclFloat3 && e.type != kDeclFloat4)) return {};
                position = true;
                layout.position_size = size / 4;
                layout.pretransformed = e.usage == kDeclUsagePositionT;
                break;
            case kDeclUsageBlendWeight:
                if (e.type > kDeclFloat4) return {};
                layout.blend_weights = size / 4;
                break;
            case kDeclUsageNormal:
                if (e.type != kDeclFloat3) return {};
                layout.normal = e.offset;
                break;
            case kDeclUsagePSize:
                layout.point_size = e.offset;
                break;
            case kDeclUsageColor:
                if (e.type != kDeclD3dColor) return {};
                (e.usage_index == 0 ? layout.diffuse : layout.specular) = e.offset;
                break;
            case kDeclUsageTangent:
            case kDeclUsageBinormal:
                if (e.type != kDeclFloat3) return {};
                if (e.usage_index == 0)
                    (e.usage == kDeclUsageTangent ? layout.tangent : layout.binormal) = e.offset;
                break;
            case kDeclUsageTexCoord:
                if (e.type > kDeclFloat4 || e.usage_index >= 8) return {};
                layout.tex_offset[e.usage_index] = e.offset;
                layout.tex_size[e.usage_index] = size / 4;
                // The count is the highest index plus one, not the number of sets found: a lone
                // set 2 gives 3.
                layout.tex_count = std::max(layout.tex_count, e.usage_index + 1u);
                break;
            default:
                break;  // not drawn by the fixed stages
        }
    }
    // Needs a pass of its own because weights may be listed before the position, whose size is
    // known only after the first loop.
    for (const VertexElement& e : elements)
        if (e.usage == kDeclUsageBlendWeight && e.offset != layout.position_size * 4) return {};
    if (!position) return {};
    // Includes elements the switch passed over, such as blend indices, so the stride still reaches
    // the next vertex.
    layout.stride = DeclarationVertexSize(elements);
    layout.valid = true;
    return layout;
}

std::vector<VertexElement> VertexDeclaration::GetDeclaration() const {
    std::vector<VertexElement> out = elements_;
    out.push_back(kDeclEnd);
    return out;
}

}  // namespace gpu
