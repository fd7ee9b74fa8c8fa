// A small X file in text form for the reader and loader tests: two frames
// (a root and a bone), a skinned quad with normals, texture coordinates and
// two materials, a user template with a mesh child block and a top-level
// block, and one animation set.
#pragma once

#include <string>

namespace gpu::testing {

inline std::string SkinnedQuadX() {
    return R"(xof 0303txt 0032
template UserNames {
 <0B5E6A10-1111-4222-8333-944455556666>
 DWORD count;
 array STRING names[count];
}
template UserBlock {
 <0B5E6A10-1111-4222-8333-944455556667>
 array FLOAT values[3];
}
// comments are skipped
AnimTicksPerSecond { 30; }
UserBlock top { 1.5; -2.0; 3.25; }
Material Red { 1.0; 0.0; 0.0; 1.0;; 8.0; 0.5; 0.5; 0.5;; 0.0; 0.0; 0.0;; TextureFilename { "red.png"; } }
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Frame Bone {
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }
  }
  Mesh Quad {
    5;
    0.0; 0.0; 0.0;,
    1.0; 0.0; 0.0;,
    1.0; 1.0; 0.0;,
    0.0; 1.0; 0.0;,
    0.5; 2.0; 0.0;;
    2;
    4; 0, 1, 2, 3;,
    3; 3, 2, 4;;
    MeshNormals { 1; 0.0; 0.0; -1.0;; 2; 4; 0, 0, 0, 0;, 3; 0, 0, 0;; }
    MeshTextureCoords { 5; 0.0; 1.0;, 1.0; 1.0;, 1.0; 0.0;, 0.0; 0.0;, 0.5; 0.0;; }
    MeshMaterialList {
      2; 2; 0, 1;;
      { Red }
      Material Blue { 0.0; 0.0; 1.0; 1.0;; 4.0; 0.0; 0.0; 0.0;; 0.0; 0.0; 0.0;; }
    }
    UserNames { 2; "first", "second"; }
    XSkinMeshHeader { 1; 1; 1; }
    SkinWeights { "Bone"; 2; 2, 4; 1.0, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-1,0,1;; }
  }
}
AnimationSet Walk {
  Animation { { Bone } AnimationKey { 2; 2; 0; 3; 0.0, 1.0, 0.0;;, 30; 3; 0.0, 2.0, 0.0;;; } }
}
)";
}

}  // namespace gpu::testing
