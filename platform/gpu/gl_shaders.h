// Sources of the built-in shader programs that emulate the fixed-function
// stages on OpenGL 3.3 core, and the preamble given to effect programs.
#pragma once

namespace gpu {

extern const char* const kFixedVertexShader;
extern const char* const kFixedFragmentShader;
// Inserted after the "#version" line of an effect's vertex shader: declares
// the attribute locations and SolvenkClip(), which turns a Direct3D clip
// position into OpenGL's with Direct3D's pixel centres.
extern const char* const kEffectVertexPreamble;

// Attribute locations shared by both kinds of program.
enum AttributeLocation : unsigned {
    kAttribPosition = 0,
    kAttribNormal = 1,
    kAttribDiffuse = 2,
    kAttribSpecular = 3,
    kAttribTexCoord0 = 4,  // four sets: 4 to 7
    kAttribBlendWeight = 8,
};

}  // namespace gpu
