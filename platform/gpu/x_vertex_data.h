// Extra per-vertex data of an X-file mesh, as D3DX's extension templates
// carry it: a "DeclData" block (vertex elements, then every vertex's values
// packed as DWORDs) or an "FVFData" block (a flexible vertex format code,
// then every vertex's values in that format's order).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/vertex_declaration.h"

namespace gpu {

// The elements and the values of every vertex of the file. Values are held
// in types the meshes draw: packed shorts, normalised integers, 10-bit
// triples and half floats are widened to floats (FLOAT1 to FLOAT4), floats,
// colours and UBYTE4 stay as they are. Element offsets lie within `stride`.
struct XVertexData {
    std::vector<VertexElement> elements;
    std::uint32_t stride = 0;
    std::vector<std::uint8_t> values;  // `stride` bytes per vertex of the file
};

// Reads the data of a "DeclData" object (DWORD nElements; nElements times
// DWORD type, method, usage, usage index; DWORD nDWords; the DWORDs) for a
// mesh of `vertex_count` vertices. False when the block is cut short, an
// element type is unknown, or the values do not cover every vertex.
bool ReadDeclData(const std::vector<std::uint8_t>& data, std::uint32_t vertex_count,
                  XVertexData* out);

// Reads the data of an "FVFData" object (DWORD fvf; DWORD nDWords; the
// DWORDs). The format need not name a position: without one, the block holds
// the other components it names. False as for ReadDeclData, and for a format
// code that names no component or a bad combination.
bool ReadFvfData(const std::vector<std::uint8_t>& data, std::uint32_t vertex_count,
                 XVertexData* out);

}  // namespace gpu
