// The standard X-file templates and D3DX's extension templates (declared
// vertex data, flexible-format vertex data, effect instances and their
// parameters), written for this reader: files from other exporters use the
// extension templates without declaring them. The loaders know the types by
// name; the GUIDs are this reader's own.
#include "platform/gpu/x_file.h"

namespace gpu {

// Returns one raw string literal that is itself a complete text X file: a header followed by
// template definitions, the form that RegisterTemplates takes. The view points at static storage,
// so it stays valid for the whole run and nobody frees it. Templates build on one another by name,
// and here a template stands after those its members use, as Boolean comes before Boolean2d and
// MeshFace before Mesh. An array length given by name refers to a count member earlier in the same
// template, so a reader knows the length before it reaches the elements. New templates should keep
// both orders.
std::string_view StandardXTemplates() {
    // The literal must start with "xof " directly after the parenthesis, since ReadXHeader
    // compares the first four bytes and takes the form from bytes 8 to 11 and the float size from
    // bytes 12 to 15. Member order and types fix the byte layout of the parsed data: a MeshFace
    // with 3 indices takes 4 + 3 * 4 = 16 bytes, and XSkinMeshHeader takes 6 without padding.
    // ReadDeclData and ReadFvfData read at fixed offsets, four DWORDs per VertexElement and dwFVF
    // before nDWords, so changing DeclData, VertexElement or FVFData here means changing those
    // readers too.
    return R"(xof 0303txt 0032
template Header { <7A3B0001-5D2E-4C11-9F00-534F4C560001> WORD major; WORD minor; DWORD flags; }
template Vector { <7A3B0002-5D2E-4C11-9F00-534F4C560001> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <7A3B0003-5D2E-4C11-9F00-534F4C560001> FLOAT u; FLOAT v; }
template Matrix4x4 { <7A3B0004-5D2E-4C11-9F00-534F4C560001> array FLOAT matrix[16]; }
template ColorRGBA { <7A3B0005-5D2E-4C11-9F00-534F4C560001> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <7A3B0006-5D2E-4C11-9F00-534F4C560001> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <7A3B0007-5D2E-4C11-9F00-534F4C560001> DWORD index; ColorRGBA indexColor; }
template Boolean { <7A3B0008-5D2E-4C11-9F00-534F4C560001> DWORD truefalse; }
template Boolean2d { <7A3B0009-5D2E-4C11-9F00-534F4C560001> Boolean u; Boolean v; }
template MaterialWrap { <7A3B000A-5D2E-4C11-9F00-534F4C560001> Boolean u; Boolean v; }
template TextureFilename { <7A3B000B-5D2E-4C11-9F00-534F4C560001> STRING filename; }
template Material { <7A3B000C-5D2E-4C11-9F00-534F4C560001> ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { <7A3B000D-5D2E-4C11-9F00-534F4C560001> DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <7A3B000E-5D2E-4C11-9F00-534F4C560001> DWORD nFaceWrapValues; array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <7A3B000F-5D2E-4C11-9F00-534F4C560001> DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <7A3B0010-5D2E-4C11-9F00-534F4C560001> DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes]; [Material] }
template MeshNormals { <7A3B0011-5D2E-4C11-9F00-534F4C560001> DWORD nNormals; array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <7A3B0012-5D2E-4C11-9F00-534F4C560001> DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <7A3B0013-5D2E-4C11-9F00-534F4C560001> DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <7A3B0014-5D2E-4C11-9F00-534F4C560001> Matrix4x4 frameMatrix; }
template Frame { <7A3B0015-5D2E-4C11-9F00-534F4C560001> [...] }
template FloatKeys { <7A3B0016-5D2E-4C11-9F00-534F4C560001> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <7A3B0017-5D2E-4C11-9F00-534F4C560001> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <7A3B0018-5D2E-4C11-9F00-534F4C560001> DWORD keyType; DWORD nKeys; array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <7A3B0019-5D2E-4C11-9F00-534F4C560001> DWORD openclosed; DWORD positionquality; }
template Animation { <7A3B001A-5D2E-4C11-9F00-534F4C560001> [...] }
template AnimationSet { <7A3B001B-5D2E-4C11-9F00-534F4C560001> [Animation] }
template AnimTicksPerSecond { <7A3B001C-5D2E-4C11-9F00-534F4C560001> DWORD AnimTicksPerSecond; }
template XSkinMeshHeader { <7A3B001D-5D2E-4C11-9F00-534F4C560001> WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }
template SkinWeights { <7A3B001E-5D2E-4C11-9F00-534F4C560001> STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }
template VertexDuplicationIndices { <7A3B001F-5D2E-4C11-9F00-534F4C560001> DWORD nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template VertexElement { <7A3B0020-5D2E-4C11-9F00-534F4C560001> DWORD Type; DWORD Method; DWORD Usage; DWORD UsageIndex; }
template DeclData { <7A3B0021-5D2E-4C11-9F00-534F4C560001> DWORD nElements; array VertexElement Elements[nElements]; DWORD nDWords; array DWORD data[nDWords]; }
template FVFData { <7A3B0022-5D2E-4C11-9F00-534F4C560001> DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords]; }
template EffectInstance { <7A3B0023-5D2E-4C11-9F00-534F4C560001> STRING EffectFilename; [...] }
template EffectParamFloats { <7A3B0024-5D2E-4C11-9F00-534F4C560001> STRING ParamName; DWORD nFloats; array FLOAT Floats[nFloats]; }
template EffectParamString { <7A3B0025-5D2E-4C11-9F00-534F4C560001> STRING ParamName; STRING Value; }
template EffectParamDWord { <7A3B0026-5D2E-4C11-9F00-534F4C560001> STRING ParamName; DWORD Value; }
)";
}

}  // namespace gpu
