// The sample models, built as text.
#include "tools/x_file_models.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tools {
namespace {

std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

std::string Matrix(const double m[16]) {
    std::string out;
    for (int i = 0; i < 16; ++i) out += Num(m[i]) + (i == 15 ? ";;" : ",");
    return out;
}

std::string Translation(double x, double y, double z) {
    const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    return Matrix(m);
}

// A mesh of flat faces, each with vertices of its own (so each face has its
// own normal and texture corners). AddBox adds a box from (x0, y0, z0) to
// (x1, y1, z1) as 24 vertices (4 a side) and 6 quads.
struct Box {
    std::vector<std::array<double, 3>> positions, normals;
    std::vector<std::array<double, 2>> uvs;
    std::vector<std::vector<int>> faces;
};

void AddBox(Box& box, double x0, double y0, double z0, double x1, double y1, double z1) {
    struct Side {
        double n[3];
        double corners[4][3];
    };
    const Side sides[] = {
        {{0, 0, -1}, {{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}},
        {{0, 0, 1}, {{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}}},
        {{-1, 0, 0}, {{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}}},
        {{1, 0, 0}, {{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}}},
        {{0, 1, 0}, {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}},
        {{0, -1, 0}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}},
    };
    const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Side& s : sides) {
        const int first = int(box.positions.size());
        for (int c = 0; c < 4; ++c) {
            box.positions.push_back({s.corners[c][0], s.corners[c][1], s.corners[c][2]});
            box.normals.push_back({s.n[0], s.n[1], s.n[2]});
            box.uvs.push_back({uv[c][0], uv[c][1]});
        }
        box.faces.push_back({first, first + 1, first + 2, first + 3});
    }
}

// The faces of the mesh as a face list, each line indented by `indent`.
std::string FaceList(const Box& box, const std::string& indent) {
    std::string out = indent + std::to_string(box.faces.size()) + ";\n";
    for (std::size_t i = 0; i < box.faces.size(); ++i) {
        const auto& f = box.faces[i];
        out += indent + std::to_string(f.size()) + ";";
        for (std::size_t v = 0; v < f.size(); ++v)
            out += std::to_string(f[v]) + (v + 1 == f.size() ? "" : ",");
        out += i + 1 == box.faces.size() ? ";;\n" : ";,\n";
    }
    return out;
}

// Three-float vectors as an X-file vector list.
std::string VectorList(const std::vector<std::array<double, 3>>& vectors,
                       const std::string& indent) {
    std::string out = indent + std::to_string(vectors.size()) + ";\n";
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        const auto& v = vectors[i];
        out += indent + Num(v[0]) + ";" + Num(v[1]) + ";" + Num(v[2]) + ";" +
               (i + 1 == vectors.size() ? ";\n" : ",\n");
    }
    return out;
}

std::string MeshBody(const Box& box) {
    std::string out = VectorList(box.positions, "    ") + FaceList(box, "    ");
    out += "    MeshNormals {\n" + VectorList(box.normals, "      ") + FaceList(box, "      ");
    out += "    }\n    MeshTextureCoords {\n      " + std::to_string(box.uvs.size()) + ";\n";
    for (std::size_t i = 0; i < box.uvs.size(); ++i)
        out += "      " + Num(box.uvs[i][0]) + ";" + Num(box.uvs[i][1]) + ";" +
               (i + 1 == box.uvs.size() ? ";\n" : ",\n");
    out += "    }\n";
    return out;
}

std::string Material(const char* name, double r, double g, double b, const char* texture) {
    std::string out =
        std::string("      Material ") + name + " {\n        " + Num(r) + ";" + Num(g) + ";" +
        Num(b) + ";1.000000;;\n        8.000000;\n" +
        "        0.200000;0.200000;0.200000;;\n        0.000000;0.000000;0.000000;;\n";
    if (texture) out += std::string("        TextureFilename { \"") + texture + "\"; }\n";
    return out + "      }\n";
}

constexpr const char* kUserTemplates =
    "template ObjectTransform {\n"
    " <DC2BED6E-02A4-41C5-98E9-A38269DE0459>\n"
    " array FLOAT values[9];\n"
    "}\n"
    "template AnimationEvents {\n"
    " <46787183-A277-4CCB-B4FB-FA4ECA5676F6>\n"
    " STRING setName;\n"
    " DWORD playback;\n"
    " DWORD count;\n"
    " array DWORD events[count][3];\n"
    "}\n"
    "template MeshMaterialName {\n"
    " <DC475F64-B932-4f21-95D2-9254B8D0157D>\n"
    " DWORD nMaterials;\n"
    " array STRING names[nMaterials];\n"
    "}\n";

// A rotation key list of a bone swinging about x by +-amplitude degrees
// over `ticks`, five keys.
std::string SwingKeys(double amplitude, int ticks, double phase) {
    std::string out = "      AnimationKey {\n        0;\n        5;\n";
    for (int k = 0; k < 5; ++k) {
        const double angle = amplitude * std::sin(phase + k * M_PI / 2) * M_PI / 180;
        out += "        " + std::to_string(k * ticks / 4) + ";4;" + Num(std::cos(angle / 2)) + "," +
               Num(std::sin(angle / 2)) + ",0.000000,0.000000;;" + (k == 4 ? ";\n" : ",\n");
    }
    return out + "      }\n";
}

// The tangent frame of every vertex as a DeclData block: FLOAT3 (type 2)
// tangent (usage 6) and binormal (usage 7), each float as its bit pattern.
// On each face the tangent runs from its first corner to its second, the
// binormal from its first corner to its fourth.
std::string TangentFrameData(const Box& box) {
    std::vector<std::array<double, 3>> frame(box.positions.size() * 2);
    const auto direction = [&](int from, int to) {
        std::array<double, 3> d;
        double length = 0;
        for (int k = 0; k < 3; ++k) {
            d[k] = box.positions[to][k] - box.positions[from][k];
            length += d[k] * d[k];
        }
        for (double& v : d) v /= std::sqrt(length);
        return d;
    };
    for (const auto& f : box.faces)
        for (int v : f) {
            frame[std::size_t(v) * 2] = direction(f[0], f[1]);
            frame[std::size_t(v) * 2 + 1] = direction(f[0], f[3]);
        }
    std::string out = "    DeclData {\n      2;\n      2;0;6;0;,\n      2;0;7;0;;\n      " +
                      std::to_string(frame.size() * 3) + ";\n";
    for (std::size_t i = 0; i < frame.size(); ++i) {
        out += "      ";
        for (int k = 0; k < 3; ++k)
            out += std::to_string(std::bit_cast<std::uint32_t>(float(frame[i][k]))) +
                   (i + 1 == frame.size() && k == 2 ? ";\n" : ",");
        if (i + 1 != frame.size()) out += "\n";
    }
    return out + "    }\n";
}

// A pose of the walker's hips: at `tick`, turned `lean` degrees about x and
// shifted `shift` units along z (a recoil and a lunge go opposite ways).
struct HipsPose {
    int tick;
    double lean;
    double shift;
};

// An animation set that moves only the hips (the body, the legs following):
// rotation and translation keys of each pose. With `lie_down` the hips sink
// from their standing height 0.8 to 0.25 by the second pose, so that the
// body lies on the ground.
std::string HipsSet(const char* name, const std::vector<HipsPose>& poses, bool lie_down = false) {
    std::string rotation =
        "      AnimationKey {\n        0;\n        " + std::to_string(poses.size()) + ";\n";
    std::string translation =
        "      AnimationKey {\n        2;\n        " + std::to_string(poses.size()) + ";\n";
    for (std::size_t k = 0; k < poses.size(); ++k) {
        const HipsPose& p = poses[k];
        const double angle = p.lean * M_PI / 180;
        const char* end = k + 1 == poses.size() ? ";;;\n" : ";;,\n";
        rotation += "        " + std::to_string(p.tick) + ";4;" + Num(std::cos(angle / 2)) + "," +
                    Num(std::sin(angle / 2)) + ",0.000000,0.000000" + end;
        const double height = lie_down && k > 0 ? 0.25 : 0.8;
        translation += "        " + std::to_string(p.tick) + ";3;0.000000," + Num(height) + "," +
                       Num(p.shift) + end;
    }
    return std::string("AnimationSet ") + name + " {\n  Animation {\n    { Hips }\n" + rotation +
           "      }\n" + translation + "      }\n  }\n}\n";
}

// The walker, with its tangent frame when `tangent_frame` is set.
std::string WalkerX(bool tangent_frame) {
    // One mesh of three boxes: a body on the root bone and two legs, each
    // leg moved by its own bone.
    Box box;
    AddBox(box, -0.4, 0.8, -0.25, 0.4, 1.8, 0.25);     // body, vertices 0..23
    AddBox(box, -0.35, 0.0, -0.15, -0.05, 0.8, 0.15);  // left leg, 24..47
    AddBox(box, 0.05, 0.0, -0.15, 0.35, 0.8, 0.15);    // right leg, 48..71
    std::string out = "xof 0303txt 0032\n";
    out += kUserTemplates;
    out += "AnimTicksPerSecond { 30; }\n";
    out += "ObjectTransform transform { 1.0,1.0,1.0, 0.0,0.0,0.0, 0.0,0.0,0.0;; }\n";
    // Walking loops; a footstep sound (sound key 10) and a kind-5 event.
    out += "AnimationEvents walk_events { \"walk\"; 0; 2; 8,0,10, 20,5,1;; }\n";
    out += "Frame Walker {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    out += "  Frame Hips {\n    FrameTransformMatrix { " + Translation(0, 0.8, 0) + " }\n";
    out += "    Frame LeftLeg {\n      FrameTransformMatrix { " + Translation(-0.2, 0, 0) +
           " }\n    }\n";
    out += "    Frame RightLeg {\n      FrameTransformMatrix { " + Translation(0.2, 0, 0) +
           " }\n    }\n";
    out += "  }\n";
    out += "  Mesh Body {\n" + MeshBody(box);
    out += "    MeshMaterialList {\n      1;\n      18;\n      ";
    for (int f = 0; f < 18; ++f) out += f == 17 ? "0;;\n" : "0,";
    out += Material("Skin", 0.85, 0.45, 0.2, nullptr) + "    }\n";
    if (tangent_frame) out += TangentFrameData(box);
    out += "    XSkinMeshHeader { 1; 1; 3; }\n";
    const struct {
        const char* bone;
        int first;
        double x, y;
    } bones[] = {{"Hips", 0, 0, 0.8}, {"LeftLeg", 24, -0.2, 0.8}, {"RightLeg", 48, 0.2, 0.8}};
    for (const auto& b : bones) {
        out += std::string("    SkinWeights {\n      \"") + b.bone + "\";\n      24;\n      ";
        for (int v = 0; v < 24; ++v)
            out += std::to_string(b.first + v) + (v == 23 ? ";\n      " : ",");
        for (int v = 0; v < 24; ++v) out += v == 23 ? "1.000000;\n" : "1.000000,";
        out += "      " + Translation(-b.x, -b.y, 0) + "\n    }\n";
    }
    out += "  }\n}\n";
    out += "AnimationSet walk {\n";
    out += "  Animation {\n    { LeftLeg }\n" + SwingKeys(30, 30, 0) + "  }\n";
    out += "  Animation {\n    { RightLeg }\n" + SwingKeys(30, 30, M_PI) + "  }\n";
    out += "}\n";
    out += "AnimationSet idle {\n";
    out +=
        "  Animation {\n    { Hips }\n      AnimationKey {\n        2;\n        3;\n"
        "        0;3;0.000000,0.800000,0.000000;;,\n"
        "        30;3;0.000000,0.760000,0.000000;;,\n"
        "        60;3;0.000000,0.800000,0.000000;;;\n      }\n  }\n";
    out += "}\n";
    // The battle motions of a unit's figure: a hit, a fall and a lunge.
    out += HipsSet("DAMAGE", {{0, 0, 0}, {4, -25, -0.15}, {15, 0, 0}});
    out += HipsSet("DEAD", {{0, 0, 0}, {20, 90, 0}, {30, 90, 0}}, /*lie_down=*/true);
    out += HipsSet("ATTACK0", {{0, 0, 0}, {6, 15, 0.4}, {18, 0, 0}});
    return out;
}

}  // namespace

std::string WalkerModelX() {
    return WalkerX(/*tangent_frame=*/false);
}

std::string TangentWalkerModelX() {
    return WalkerX(/*tangent_frame=*/true);
}

std::string MageModelX() {
    // One mesh of six boxes about 6 units tall: body and head on the hips,
    // and two legs and two arms, each moved by its own bone.
    struct Part {
        const char* bone;
        int material;  // 0 robe, 1 skin, 2 boots
        double x0, y0, z0, x1, y1, z1;
        double bone_x, bone_y;  // the bone's place in the model
    };
    const Part parts[] = {
        {"Hips", 0, -0.8, 2.2, -0.5, 0.8, 4.8, 0.5, 0, 2.4},
        {"Hips", 1, -0.5, 4.8, -0.45, 0.5, 5.9, 0.45, 0, 2.4},
        {"LeftLeg", 2, -0.7, 0.0, -0.3, -0.2, 2.4, 0.3, -0.45, 2.4},
        {"RightLeg", 2, 0.2, 0.0, -0.3, 0.7, 2.4, 0.3, 0.45, 2.4},
        {"LeftArm", 0, -1.3, 2.7, -0.25, -0.85, 4.7, 0.25, -1.05, 4.6},
        {"RightArm", 0, 0.85, 2.7, -0.25, 1.3, 4.7, 0.25, 1.05, 4.6},
    };
    Box box;
    std::vector<int> face_material;
    for (const Part& p : parts) {
        AddBox(box, p.x0, p.y0, p.z0, p.x1, p.y1, p.z1);
        for (int f = 0; f < 6; ++f) face_material.push_back(p.material);
    }
    std::string out = "xof 0303txt 0032\n";
    out += "AnimTicksPerSecond { 30; }\n";
    out += "Frame Mage {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    out += "  Frame Hips {\n    FrameTransformMatrix { " + Translation(0, 2.4, 0) + " }\n";
    for (const char* limb : {"LeftLeg", "RightLeg", "LeftArm", "RightArm"}) {
        for (const Part& p : parts) {
            if (std::string(p.bone) != limb) continue;
            out += std::string("    Frame ") + limb + " {\n      FrameTransformMatrix { " +
                   Translation(p.bone_x, p.bone_y - 2.4, 0) + " }\n    }\n";
        }
    }
    out += "  }\n";
    out += "  Mesh Body {\n" + MeshBody(box);
    out += "    MeshMaterialList {\n      3;\n      " + std::to_string(face_material.size()) +
           ";\n      ";
    for (std::size_t f = 0; f < face_material.size(); ++f)
        out += std::to_string(face_material[f]) + (f + 1 == face_material.size() ? ";;\n" : ",");
    out += Material("Robe", 0.55, 0.3, 0.85, nullptr);
    out += Material("Skin", 0.95, 0.78, 0.62, nullptr);
    out += Material("Boots", 0.3, 0.2, 0.12, nullptr) + "    }\n";
    out += "    XSkinMeshHeader { 1; 1; 5; }\n";
    const char* const bones[] = {"Hips", "LeftLeg", "RightLeg", "LeftArm", "RightArm"};
    for (const char* bone : bones) {
        std::vector<int> vertices;
        double bone_x = 0, bone_y = 0;
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            if (std::string(parts[i].bone) != bone) continue;
            bone_x = parts[i].bone_x;
            bone_y = parts[i].bone_y;
            for (int v = 0; v < 24; ++v) vertices.push_back(int(i) * 24 + v);
        }
        out += std::string("    SkinWeights {\n      \"") + bone + "\";\n      " +
               std::to_string(vertices.size()) + ";\n      ";
        for (std::size_t v = 0; v < vertices.size(); ++v)
            out += std::to_string(vertices[v]) + (v + 1 == vertices.size() ? ";\n      " : ",");
        for (std::size_t v = 0; v < vertices.size(); ++v)
            out += v + 1 == vertices.size() ? "1.000000;\n" : "1.000000,";
        out += "      " + Translation(-bone_x, -bone_y, 0) + "\n    }\n";
    }
    out += "  }\n}\n";
    // Standing: the hips sink a little and rise again over 2 s.
    out += "AnimationSet STAND {\n";
    out +=
        "  Animation {\n    { Hips }\n      AnimationKey {\n        2;\n        3;\n"
        "        0;3;0.000000,2.400000,0.000000;;,\n"
        "        30;3;0.000000,2.320000,0.000000;;,\n"
        "        60;3;0.000000,2.400000,0.000000;;;\n      }\n  }\n";
    out += "}\n";
    // Moving: legs and arms swing against each other, a stride a second.
    out += "AnimationSet MOVE {\n";
    out += "  Animation {\n    { LeftLeg }\n" + SwingKeys(30, 30, 0) + "  }\n";
    out += "  Animation {\n    { RightLeg }\n" + SwingKeys(30, 30, M_PI) + "  }\n";
    out += "  Animation {\n    { LeftArm }\n" + SwingKeys(25, 30, M_PI) + "  }\n";
    out += "  Animation {\n    { RightArm }\n" + SwingKeys(25, 30, 0) + "  }\n";
    out += "}\n";
    // Casting: both arms rise forward over a third of a second, hold and
    // come down, 1 s in all.
    out += "AnimationSet CAST {\n";
    for (const char* arm : {"LeftArm", "RightArm"}) {
        out += std::string("  Animation {\n    { ") + arm +
               " }\n      AnimationKey {\n        0;\n        4;\n";
        const int ticks[4] = {0, 10, 20, 30};
        const double degrees[4] = {0, -150, -150, 0};
        for (int k = 0; k < 4; ++k) {
            const double angle = degrees[k] * M_PI / 180;
            out += "        " + std::to_string(ticks[k]) + ";4;" + Num(std::cos(angle / 2)) + "," +
                   Num(std::sin(angle / 2)) + ",0.000000,0.000000;;" + (k == 3 ? ";\n" : ",\n");
        }
        out += "      }\n  }\n";
    }
    out += "}\n";
    return out;
}

std::string CrateModelX() {
    Box box;
    AddBox(box, -0.5, 0.0, -0.5, 0.5, 1.0, 0.5);
    std::string out = "xof 0303txt 0032\n";
    out += kUserTemplates;
    out += "Frame Crate {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    out += "  Mesh CrateMesh {\n" + MeshBody(box);
    // Sides 0-3 wooden, the top stone, the bottom glass.
    out += "    MeshMaterialList {\n      3;\n      6;\n      0,0,0,0,1,2;;\n";
    out += Material("", 1.0, 1.0, 1.0, "wall.png");
    out += Material("", 0.8, 0.8, 0.8, "wall#stone.png");
    out += Material("", 0.6, 0.8, 1.0, "#glass.dds");
    out += "    }\n";
    out += "    MeshMaterialName { 3; \"wood\", \"stone\", \"glass\"; }\n";
    out += "  }\n}\n";
    return out;
}

std::string ArrowModelX() {
    // Tip at the origin, the shaft back along -y: the flight turns +y onto
    // the heading and places the origin on the flight point.
    struct Part {
        int material;  // 0 head, 1 shaft, 2 fletching
        double x0, y0, z0, x1, y1, z1;
    };
    const Part parts[] = {
        {0, -0.08, -0.25, -0.08, 0.08, 0.0, 0.08},    // point
        {0, -0.18, -0.55, -0.18, 0.18, -0.25, 0.18},  // head
        {1, -0.05, -2.9, -0.05, 0.05, -0.55, 0.05},   // shaft
        {2, -0.3, -2.9, -0.02, 0.3, -2.3, 0.02},      // vane across x
        {2, -0.02, -2.9, -0.3, 0.02, -2.3, 0.3},      // vane across z
    };
    Box box;
    std::vector<int> face_material;
    for (const Part& p : parts) {
        AddBox(box, p.x0, p.y0, p.z0, p.x1, p.y1, p.z1);
        for (int f = 0; f < 6; ++f) face_material.push_back(p.material);
    }
    std::string out = "xof 0303txt 0032\n";
    out += "Frame Arrow {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    out += "  Mesh ArrowMesh {\n" + MeshBody(box);
    out += "    MeshMaterialList {\n      3;\n      " + std::to_string(face_material.size()) +
           ";\n      ";
    for (std::size_t f = 0; f < face_material.size(); ++f)
        out += std::to_string(face_material[f]) + (f + 1 == face_material.size() ? ";;\n" : ",");
    out += Material("Head", 0.75, 0.78, 0.82, nullptr);
    out += Material("Shaft", 0.55, 0.38, 0.2, nullptr);
    out += Material("Fletching", 0.95, 0.92, 0.85, nullptr) + "    }\n";
    out += "  }\n}\n";
    return out;
}

std::string StoneModelX(int variant) {
    // An octahedron cut once into 32 triangles, its corners pushed in and
    // out by a fixed pattern so that the rock is lumpy; variant 1 is flatter
    // and pushed by another pattern. About 2 units across around its centre.
    using V = std::array<double, 3>;
    auto normalised = [](V v) {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return V{v[0] / length, v[1] / length, v[2] / length};
    };
    auto middle = [&](const V& a, const V& b) {
        return normalised({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
    };
    const V corners[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const int octahedron[8][3] = {{0, 2, 4}, {4, 2, 1}, {1, 2, 5}, {5, 2, 0},
                                  {4, 3, 0}, {1, 3, 4}, {5, 3, 1}, {0, 3, 5}};
    // The lump of a unit direction: its distance from the centre.
    auto lump = [variant](const V& d) {
        const double k = variant == 0 ? 1.0 : 1.7;
        return 1.0 + 0.18 * std::sin(3.1 * d[0] * k + 1.3) * std::cos(2.3 * d[2] + 0.4 * k) +
               0.1 * std::sin(5.0 * d[1] * k);
    };
    const double height = variant == 0 ? 0.85 : 0.6;
    auto place = [&](const V& d) {
        const double r = lump(d);
        return V{d[0] * r, d[1] * r * height, d[2] * r};
    };
    Box box;
    auto addTriangle = [&](const V& a, V b, V c) {
        V n = {(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
               (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
               (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
        const V centre = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
        // Front faces wind clockwise seen from outside: the normal points out.
        if (n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2] < 0) {
            std::swap(b, c);
            n = {-n[0], -n[1], -n[2]};
        }
        const int first = int(box.positions.size());
        const V unit = normalised(n);
        const double uv[3][2] = {{0.5, 0}, {1, 1}, {0, 1}};
        const V points[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            box.positions.push_back(points[i]);
            box.normals.push_back(unit);
            box.uvs.push_back({uv[i][0], uv[i][1]});
        }
        box.faces.push_back({first, first + 1, first + 2});
    };
    for (const auto& f : octahedron) {
        const V& a = corners[f[0]];
        const V& b = corners[f[1]];
        const V& c = corners[f[2]];
        const V ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        addTriangle(place(a), place(ab), place(ca));
        addTriangle(place(ab), place(b), place(bc));
        addTriangle(place(ca), place(bc), place(c));
        addTriangle(place(ab), place(bc), place(ca));
    }
    std::string out = "xof 0303txt 0032\n";
    out += "Frame Stone {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    out += "  Mesh StoneMesh {\n" + MeshBody(box);
    out +=
        "    MeshMaterialList {\n      1;\n      " + std::to_string(box.faces.size()) + ";\n      ";
    for (std::size_t f = 0; f < box.faces.size(); ++f)
        out += f + 1 == box.faces.size() ? "0;;\n" : "0,";
    out += variant == 0 ? Material("Rock", 0.55, 0.42, 0.32, nullptr)
                        : Material("Rock", 0.42, 0.4, 0.45, nullptr);
    out += "    }\n  }\n}\n";
    return out;
}

std::string CrushBreakModelX() {
    // Four chunks, one a quadrant of the block and each its own frame about
    // the block's foot; one animation set ("break", 1.5 s) tips each chunk
    // outwards, pushes it away and lets it sink.
    const double heights[4] = {1.0, 0.85, 0.95, 0.8};
    const int signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    std::string out = "xof 0303txt 0032\n";
    out += "AnimTicksPerSecond { 30; }\n";
    out += "Frame Rock {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    for (int c = 0; c < 4; ++c) {
        const double sx = signs[c][0], sz = signs[c][1];
        Box box;
        AddBox(box, std::min(0.04 * sx, 0.95 * sx), 0.0, std::min(0.04 * sz, 0.95 * sz),
               std::max(0.04 * sx, 0.95 * sx), heights[c], std::max(0.04 * sz, 0.95 * sz));
        out += "  Frame Chunk" + std::to_string(c) + " {\n    FrameTransformMatrix { " +
               Translation(0, 0, 0) + " }\n";
        out += "  Mesh ChunkMesh" + std::to_string(c) + " {\n" + MeshBody(box);
        out += "    MeshMaterialList {\n      1;\n      6;\n      0,0,0,0,0,0;;\n";
        out += Material("Rock", 0.58 - 0.04 * c, 0.44, 0.3 + 0.03 * c, nullptr) + "    }\n";
        out += "  }\n  }\n";
    }
    out += "}\n";
    out += "AnimationSet break {\n";
    const int ticks[4] = {0, 9, 24, 45};
    const double tilt[4] = {0, 20, 38, 45};        // degrees, top outwards
    const double push[4] = {0, 0.25, 0.45, 0.55};  // outwards
    const double sink[4] = {0, 0.05, -0.3, -0.9};  // up, then into the floor
    for (int c = 0; c < 4; ++c) {
        const double ox = signs[c][0] / std::sqrt(2.0), oz = signs[c][1] / std::sqrt(2.0);
        out += "  Animation {\n    { Chunk" + std::to_string(c) +
               " }\n      AnimationKey {\n        0;\n        4;\n";
        for (int k = 0; k < 4; ++k) {
            // About the horizontal axis across the outward direction.
            const double half = tilt[k] * M_PI / 360;
            out += "        " + std::to_string(ticks[k]) + ";4;" + Num(std::cos(half)) + "," +
                   Num(oz * std::sin(half)) + ",0.000000," + Num(-ox * std::sin(half)) + ";;" +
                   (k == 3 ? ";\n" : ",\n");
        }
        out += "      }\n      AnimationKey {\n        2;\n        4;\n";
        for (int k = 0; k < 4; ++k)
            out += "        " + std::to_string(ticks[k]) + ";3;" + Num(ox * push[k]) + "," +
                   Num(sink[k]) + "," + Num(oz * push[k]) + ";;" + (k == 3 ? ";\n" : ",\n");
        out += "      }\n  }\n";
    }
    out += "}\n";
    return out;
}

std::string IcebergModelX() {
    // A cluster of ice blocks around a tall middle block 60 units high and
    // up to 70 units from the centre, all in one frame; its one animation
    // set ("rise", 2 s) lifts the cluster out of the ground, from 60 units
    // below to its rest.
    struct Block {
        double x0, z0, x1, z1, height;
    };
    const Block blocks[] = {{-14, -14, 14, 14, 60},  {16, -10, 34, 8, 38},   {-36, -6, -16, 12, 44},
                            {-8, 16, 10, 36, 32},    {-6, -40, 12, -16, 40}, {40, 20, 56, 36, 18},
                            {-62, -30, -46, -14, 14}};
    Box box;
    for (const Block& b : blocks) AddBox(box, b.x0, 0.0, b.z0, b.x1, b.height, b.z1);
    std::string out = "xof 0303txt 0032\n";
    out += "AnimTicksPerSecond { 30; }\n";
    out += "Frame Berg {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    out += "  Mesh BergMesh {\n" + MeshBody(box);
    out +=
        "    MeshMaterialList {\n      1;\n      " + std::to_string(box.faces.size()) + ";\n      ";
    for (std::size_t f = 0; f < box.faces.size(); ++f)
        out += f + 1 == box.faces.size() ? "0;;\n" : "0,";
    out += Material("Ice", 0.7, 0.85, 1.0, nullptr) + "    }\n";
    out += "  }\n}\n";
    out +=
        "AnimationSet rise {\n  Animation {\n    { Berg }\n      AnimationKey {\n        2;\n      "
        "  3;\n";
    out += "        0;3;0.000000,-60.000000,0.000000;;,\n";
    out += "        45;3;0.000000,-8.000000,0.000000;;,\n";
    out += "        60;3;0.000000,0.000000,0.000000;;;\n";
    out += "      }\n  }\n}\n";
    return out;
}

std::string TornadoModelX() {
    // A funnel of ten bands between eleven rings of 16 corners, widening from
    // 3 units at the foot to 25 at the top 50 units up, each ring's centre
    // swaying a little; every quad twice, facing out and in, so the funnel
    // shows from both sides. Its one animation set ("spin", 2 s) turns it
    // once about the vertical axis.
    constexpr int kRings = 11;
    constexpr int kCorners = 16;
    constexpr double kHeight = 50;
    const auto ring = [](int level, int corner) {
        const double f = double(level) / (kRings - 1);
        const double r = 3 + 22 * std::pow(f, 1.5);
        const double a = 2 * M_PI * corner / kCorners;
        const double sway = 2 * std::sin(f * 5);
        return std::array<double, 3>{sway + r * std::cos(a), f * kHeight, r * std::sin(a)};
    };
    Box box;
    const auto quad = [&box](const std::array<std::array<double, 3>, 4>& corners,
                             const std::array<double, 3>& normal) {
        const int first = int(box.positions.size());
        const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; ++c) {
            box.positions.push_back(corners[std::size_t(c)]);
            box.normals.push_back(normal);
            box.uvs.push_back({uv[c][0], uv[c][1]});
        }
        box.faces.push_back({first, first + 1, first + 2, first + 3});
    };
    for (int level = 0; level + 1 < kRings; ++level) {
        for (int c = 0; c < kCorners; ++c) {
            const auto b0 = ring(level, c), b1 = ring(level, (c + 1) % kCorners);
            const auto t0 = ring(level + 1, c), t1 = ring(level + 1, (c + 1) % kCorners);
            const double mid = 2 * M_PI * (c + 0.5) / kCorners;
            const std::array<double, 3> out = {std::cos(mid), 0, std::sin(mid)};
            quad({t0, t1, b1, b0}, out);
            quad({t1, t0, b0, b1}, {-out[0], 0, -out[2]});
        }
    }
    std::string out = "xof 0303txt 0032\n";
    out += "AnimTicksPerSecond { 30; }\n";
    out += "Frame Funnel {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    out += "  Mesh FunnelMesh {\n" + MeshBody(box);
    out +=
        "    MeshMaterialList {\n      1;\n      " + std::to_string(box.faces.size()) + ";\n      ";
    for (std::size_t f = 0; f < box.faces.size(); ++f)
        out += f + 1 == box.faces.size() ? "0;;\n" : "0,";
    out += Material("Gale", 0.78, 0.82, 0.9, nullptr) + "    }\n";
    out += "  }\n}\n";
    out +=
        "AnimationSet spin {\n  Animation {\n    { Funnel }\n      AnimationKey {\n        0;\n"
        "        5;\n";
    for (int k = 0; k < 5; ++k) {
        const double half = k * M_PI / 4;  // a quarter turn a key
        out += "        " + std::to_string(k * 15) + ";4;" + Num(std::cos(half)) + ",0.000000," +
               Num(std::sin(half)) + ",0.000000;;" + (k == 4 ? ";\n" : ",\n");
    }
    out += "      }\n  }\n}\n";
    return out;
}

std::string FallingWeightModelX() {
    // A squat block 6 units wide and 3 high with a 3-unit knob on top,
    // standing on the origin, in one frame and one material.
    Box box;
    AddBox(box, -3, 0, -3, 3, 3, 3);
    AddBox(box, -1.5, 3, -1.5, 1.5, 5, 1.5);
    std::string out = "xof 0303txt 0032\n";
    out += "Frame Weight {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    out += "  Mesh WeightMesh {\n" + MeshBody(box);
    out +=
        "    MeshMaterialList {\n      1;\n      " + std::to_string(box.faces.size()) + ";\n      ";
    for (std::size_t f = 0; f < box.faces.size(); ++f)
        out += f + 1 == box.faces.size() ? "0;;\n" : "0,";
    out += Material("Iron", 0.45, 0.42, 0.55, nullptr) + "    }\n";
    out += "  }\n}\n";
    return out;
}

std::string FieldModelX() {
    // Every subset is its own flat piece, so that each material gets its
    // own vertices: a quad is a box of no height (its top face shows).
    struct Piece {
        const char* material;
        double x0, y0, z0, x1, y1, z1;
    };
    const Piece pieces[] = {
        {"ground", -60, -0.01, -60, 60, 0.0, 60},  // opaque grass
        {"pond", -20, 0.3, -20, 20, 0.31, 20},     // water that scrolls
        {"fence", -30, 0.0, 25, 30, 6.0, 25.2},    // alpha-tested planks
        {"pillar", -3, 0.0, -3, 3, 14.0, 3},       // fades when it hides the target
        {"glow", -10, 10.0, -30, 10, 10.1, -10},   // additive light
        {"lamp", 25, 0.0, -5, 25.2, 8.0, 5},       // animated sign
        {"stone", -36, 0.0, -12, -24, 0.5, 0},     // normal-mapped tiles
    };
    Box box;
    std::vector<int> face_material;
    for (std::size_t i = 0; i < std::size(pieces); ++i) {
        const Piece& p = pieces[i];
        AddBox(box, p.x0, p.y0, p.z0, p.x1, p.y1, p.z1);
        for (int f = 0; f < 6; ++f) face_material.push_back(int(i));
    }
    std::string out = "xof 0303txt 0032\n";
    out += kUserTemplates;
    out += "Frame Field {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    out += "  Mesh FieldMesh {\n" + MeshBody(box);
    out += "    MeshMaterialList {\n      " + std::to_string(std::size(pieces)) + ";\n      " +
           std::to_string(face_material.size()) + ";\n      ";
    for (std::size_t f = 0; f < face_material.size(); ++f)
        out += std::to_string(face_material[f]) + (f + 1 == face_material.size() ? ";;\n" : ",");
    out += Material("", 0.9, 1.0, 0.9, "ground.png");
    out += Material("", 0.8, 0.9, 1.0, "water.png");
    out += Material("", 1.0, 1.0, 1.0, "fence.png");
    out += Material("", 1.0, 0.9, 0.8, "ground.png");
    out += Material("", 1.0, 1.0, 1.0, "glow.png");
    out += Material("", 1.0, 1.0, 1.0, "lamp0.png");
    out += Material("", 1.0, 1.0, 1.0, "stone.png");
    out += "    }\n";
    out +=
        "    MeshMaterialName { 7; \"ground\", \"pond\", \"fence\", \"pillar\", \"glow\", "
        "\"lamp\", \"stone\"; }\n";
    out += "  }\n}\n";
    return out;
}

std::string FieldExtensionText() {
    return "// The sample field's materials: opaque grass, a scrolling reflective\r\n"
           "// pond, alpha-tested fence planks, a pillar that fades out of the\r\n"
           "// camera's way, an additive glow, a sign of three frames and\r\n"
           "// stone tiles lit through their normal map; the pond ripples too.\r\n"
           "@material ground @blend copy\r\n"
           "@material pond @blend alpha @water 0.06 0.02 @reflect @scroll 1 0.05 0.02 0 "
           "@normalmap ripple.png 0\r\n"
           "@material fence @blend mask @cull none\r\n"
           "@material pillar @blend copy @trans 2.0 64\r\n"
           "@material glow @blend add @fog_disable @light_disable\r\n"
           "@material lamp @blend copy @anime 3 1.5 @light_disable\r\n"
           "@material stone @blend copy @normalmap tiles.png 0\r\n";
}

std::string CrateExtensionText() {
    return "// The crate's materials: planks and stone drawn as they are, the glass\r\n"
           "// bottom blended a layer later.\r\n"
           "@material wood @blend copy\r\n"
           "@material stone @blend copy @zbias 1\r\n"
           "@material glass @blend alpha @trans 2.0 128 @layer 1\r\n"
           "@texture wall.png @caster 1 @receiver 1\r\n";
}

namespace {

// A model of boxes, each box one subset of the material it names.
struct StageBox {
    int material;
    double x0, y0, z0, x1, y1, z1;
};

std::string StagePieceX(const std::vector<StageBox>& boxes) {
    Box box;
    std::vector<int> face_material;
    for (const StageBox& b : boxes) {
        AddBox(box, b.x0, b.y0, b.z0, b.x1, b.y1, b.z1);
        for (int f = 0; f < 6; ++f) face_material.push_back(b.material);
    }
    std::string out = "xof 0303txt 0032\n";
    out += kUserTemplates;
    out += "Frame Piece {\n  FrameTransformMatrix { " + Translation(0, 0, 0) + " }\n";
    out += "  Mesh PieceMesh {\n" + MeshBody(box);
    out += "    MeshMaterialList {\n      4;\n      " + std::to_string(face_material.size()) +
           ";\n      ";
    for (std::size_t f = 0; f < face_material.size(); ++f)
        out += std::to_string(face_material[f]) + (f + 1 == face_material.size() ? ";;\n" : ",");
    out += Material("", 0.45, 0.38, 0.30, nullptr);  // ground
    out += Material("", 0.52, 0.50, 0.47, nullptr);  // rock
    out += Material("", 0.66, 0.58, 0.42, nullptr);  // path
    out += Material("", 0.20, 0.35, 0.60, nullptr);  // water
    out += "    }\n";
    out += "    MeshMaterialName { 4; \"ground\", \"rock\", \"path\", \"water\"; }\n";
    out += "  }\n}\n";
    return out;
}

// Floor sides of a piece.
constexpr int kN = 1, kE = 2, kS = 4, kW = 8;
constexpr double kHalf = 2.5, kWallHeight = 6.0, kInset = 1.9;

StageBox Ground(int material = 0) {
    return {material, -kHalf, -0.1, -kHalf, kHalf, 0.0, kHalf};
}

// A wall block that keeps back from the floor sides it faces.
std::vector<StageBox> WallPiece(int floor_sides) {
    return {
        Ground(),
        {1, (floor_sides & kW) ? -kInset : -kHalf, 0.0, (floor_sides & kS) ? -kInset : -kHalf,
         (floor_sides & kE) ? kInset : kHalf, kWallHeight, (floor_sides & kN) ? kInset : kHalf}};
}

// A corridor floor: a path from the middle to each side it leads on to.
std::vector<StageBox> CorridorPiece(int sides) {
    std::vector<StageBox> boxes = {Ground(), {2, -1.0, 0.0, -1.0, 1.0, 0.02, 1.0}};
    if (sides & kN) boxes.push_back({2, -1.0, 0.0, 1.0, 1.0, 0.02, kHalf});
    if (sides & kS) boxes.push_back({2, -1.0, 0.0, -kHalf, 1.0, 0.02, -1.0});
    if (sides & kE) boxes.push_back({2, 1.0, 0.0, -1.0, kHalf, 0.02, 1.0});
    if (sides & kW) boxes.push_back({2, -kHalf, 0.0, -1.0, -1.0, 0.02, 1.0});
    return boxes;
}

}  // namespace

std::vector<StageFile> StageFiles(const std::string& name) {
    std::vector<StageFile> files;
    const auto add = [&](const std::string& suffix, const std::vector<StageBox>& boxes) {
        files.push_back({name + "_" + suffix + ".x", StagePieceX(boxes)});
    };
    // Walls by the floor sides they face; the diagonal ones (01, 03, 07,
    // 09) touch floor only at a corner and stand whole.
    const struct {
        const char* suffix;
        int floor_sides;
    } walls[] = {{"00a", 0},       {"01a", 0},       {"02a", kS},      {"03a", 0}, {"04a", kE},
                 {"06a", kW},      {"07a", 0},       {"08a", kN},      {"09a", 0}, {"10a", kE | kS},
                 {"11a", kS | kW}, {"12a", kN | kE}, {"13a", kN | kW}, {"14a", 0}};
    for (const auto& wall : walls) add(wall.suffix, WallPiece(wall.floor_sides));
    add("05a", {Ground()});
    add("05b", {Ground(), {1, 0.5, 0.0, -1.0, 1.3, 0.4, -0.2}});
    // Corridor pieces by the sides they lead on to; a straight piece's
    // letters differ only in which end goes on as corridor.
    const struct {
        const char* suffix;
        int sides;
    } corridors[] = {
        {"bg01a", kE | kW},      {"bg01b", kE | kW},      {"bg01c", kE | kW},
        {"bg02a", kN | kS},      {"bg02b", kN | kS},      {"bg02c", kN | kS},
        {"bg03a", kE | kS},      {"bg03b", kS | kW},      {"bg03c", kN | kE},
        {"bg03d", kN | kW},      {"bg04a", kN | kS | kW}, {"bg04b", kN | kE | kS},
        {"bg04c", kE | kS | kW}, {"bg04d", kN | kE | kW}, {"bg05a", kN | kE | kS | kW}};
    for (const auto& corridor : corridors) add(corridor.suffix, CorridorPiece(corridor.sides));
    // The water tile spans 6 x 6 cells east and south of its first cell's
    // centre, below the floors.
    add("water01a", {{3, -kHalf, -1.2, -27.5, 27.5, -1.0, kHalf}});
    files.push_back({name + "_water01a.txt",
                     "// The cave's water: a dark surface seen through the gaps.\r\n"
                     "@material water @blend alpha\r\n"});
    files.push_back(
        {name + "_env.txt",
         "// The cave's environment: the camera high above the floor looking\r\n"
         "// steeply down, a cold light from the north-west, dim ambient light and\r\n"
         "// dark fog. Until a party stands on the floor nothing moves the camera, so\r\n"
         "// it rests on the floor's centre (the world origin), far above and looking\r\n"
         "// almost straight down: an overview of the floor's rooms rather than the\r\n"
         "// rock under its centre.\r\n"
         "@camera 0 0 0 0 80 320\r\n"
         "@camera_angle 30 80\r\n"
         "@camera_zoom 40 320\r\n"
         "@perspective 25 1 1000\r\n"
         "@light 200 210 230 45 -60\r\n"
         "@ambient 70 70 80\r\n"
         "@fog 300 600 20 20 30\r\n"
         "@bg_color 20 20 30\r\n"});
    return files;
}

std::string FieldWayX() {
    // Grid lines of the floor's cells; the cell (3, 3) is the pillar's hole,
    // a little deeper on the +z side so that the edge nearest the middle is
    // the one at z -3.
    constexpr float kLines[2][8] = {{-60, -40, -20, -3.5f, 3.5f, 20, 40, 60},
                                    {-60, -40, -20, -3, 3.5f, 20, 40, 60}};
    constexpr int kCells = 7;
    const auto vertex = [](int i, int j) { return j * (kCells + 1) + i; };
    std::string out = "xof 0303txt 0032\nMesh FieldWay {\n  " +
                      std::to_string((kCells + 1) * (kCells + 1)) + ";\n";
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "  %.1f;0.0;%.1f;%s\n", kLines[0][i], kLines[1][j],
                          i == kCells && j == kCells ? ";" : ",");
            out += line;
        }
    }
    std::vector<std::string> faces;
    std::vector<int> materials;
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            if (i == 3 && j == 3) continue;  // the pillar
            if (i == 5 && j == 1) continue;  // the block
            const int material = i == 0 && j == 5 ? 1 : 0;
            // Clockwise seen from above, so both faces look up.
            faces.push_back(std::to_string(vertex(i, j)) + "," + std::to_string(vertex(i, j + 1)) +
                            "," + std::to_string(vertex(i + 1, j)));
            faces.push_back(std::to_string(vertex(i, j + 1)) + "," +
                            std::to_string(vertex(i + 1, j + 1)) + "," +
                            std::to_string(vertex(i + 1, j)));
            materials.push_back(material);
            materials.push_back(material);
        }
    }
    out += "  " + std::to_string(faces.size()) + ";\n";
    for (std::size_t f = 0; f < faces.size(); ++f)
        out += "  3;" + faces[f] + ";" + (f + 1 == faces.size() ? ";" : ",") + "\n";
    out += "  MeshMaterialList {\n    2;\n    " + std::to_string(materials.size()) + ";\n";
    for (std::size_t f = 0; f < materials.size(); ++f)
        out +=
            "    " + std::to_string(materials[f]) + (f + 1 == materials.size() ? ";;" : ",") + "\n";
    out +=
        "    Material { 0.5;0.5;0.5;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
        "    Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
        "  }\n}\n";
    return out;
}

}  // namespace tools
