/*
 * Checks the X file reader by parsing small files held in strings and comparing the object trees
 * that come out. A call to CreateEnumObject fills an XFileEnum with the top-level objects, whose
 * type, name, raw data and children the tests read. The skinned quad fixture serves the comparison
 * of the text, binary and compressed forms, the check of single objects, and the damaged files.
 * Templates belong to a reader and stay known to it between calls, so a test that must not see
 * earlier declarations makes its own XFile.
 */
#include "platform/gpu/x_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/tests/x_file_fixture.h"
#include "platform/gpu/x_file_tokens.h"

namespace gpu {
namespace {

// Copies the characters without a terminating NUL, so the reader has to stop at the size it is
// given.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A printable form of an object tree: type, name, reference mark, data and
// children.
void Dump(const XFileData& d, std::string& out) {
    // Data is written byte by byte in decimal, so two dumps agree only if the stored bytes do, not
    // merely the values they stand for. Children follow depth first, and a reference prints the
    // object it names.
    out += d.type_name() + " " + d.name() + (d.is_reference() ? " ref" : "") + " [";
    for (std::uint8_t b : d.data()) out += std::to_string(b) + ",";
    out += "] {";
    for (std::size_t i = 0; i < d.child_count(); ++i) Dump(*d.child(i), out);
    out += "}";
}

// Returns the dumps of the top-level objects in file order, or the word "failed" when the reader
// refuses the file.
std::string DumpFile(const std::vector<std::uint8_t>& file) {
    XFile reader;
    XFileEnum objects;
    const Hresult hr = reader.CreateEnumObject(file.data(), file.size(), &objects);
    if (Failed(hr)) return "failed";
    std::string out;
    for (const auto& o : objects.objects) Dump(*o, out);
    return out;
}

TEST(XFileTest, TextBinaryAndCompressedFormsReadAlike) {
    const std::string text = testing::SkinnedQuadX();
    const std::vector<std::uint8_t> binary = XFileTextToBinary(text);
    ASSERT_FALSE(binary.empty());
    const std::string expected = DumpFile(Bytes(text));
    // Without this check, forms that all failed to parse would compare equal.
    ASSERT_NE(expected, "failed");
    EXPECT_EQ(DumpFile(binary), expected);
    EXPECT_EQ(DumpFile(XFileCompress(Bytes(text))), expected);
    EXPECT_EQ(DumpFile(XFileCompress(binary)), expected);
}

TEST(XFileTest, DataObjectsKeepTypeNameChildrenAndFlatData) {
    XFile reader;
    XFileEnum objects;
    const std::string text = testing::SkinnedQuadX();
    ASSERT_EQ(reader.CreateEnumObject(text.data(), text.size(), &objects), kOk);
    // Five data objects: AnimTicksPerSecond, UserBlock, Material, Frame and AnimationSet. Template
    // declarations are not counted.
    ASSERT_EQ(objects.objects.size(), 5u);
    const XFileData& top = *objects.objects[1];
    EXPECT_EQ(top.type_name(), "UserBlock");
    EXPECT_EQ(top.name(), "top");
    Guid user;
    ASSERT_TRUE(ParseGuid("0B5E6A10-1111-4222-8333-944455556667", &user));
    EXPECT_EQ(top.type(), user);
    // The array of three floats is stored flat as 12 bytes, so it can be copied out in one piece.
    float values[3];
    ASSERT_EQ(top.data().size(), sizeof values);
    std::memcpy(values, top.data().data(), sizeof values);
    EXPECT_EQ(values[1], -2.0f);
    // The names block: a count and consecutive NUL-terminated strings.
    const XFileData& mesh = *objects.objects[3]->child(2);
    // Children keep file order: under Root come the matrix, Bone and then Mesh at 2; under Mesh
    // come normals, texture coordinates, material list and then UserNames at 3.
    ASSERT_EQ(mesh.type_name(), "Mesh");
    const XFileData& names = *mesh.child(3);
    const std::vector<std::uint8_t> expected = {2, 0,   0,   0,   'f', 'i', 'r', 's', 't',
                                                0, 's', 'e', 'c', 'o', 'n', 'd', 0};
    EXPECT_EQ(names.data(), expected);
    // A reference child is the object it names.
    const XFileData& red = *mesh.child(2)->child(0);
    EXPECT_TRUE(red.is_reference());
    EXPECT_EQ(red.name(), "Red");
    // The one child is Red's TextureFilename, reached through the reference.
    EXPECT_EQ(red.child_count(), 1u);
}

// A file that is no X file at all is a bad file; one whose text or data
// breaks the grammar or its templates is a parse error. Both are D3DX's
// codes, so that a log names the cause.
TEST(XFileTest, BrokenFilesFailWithTheirCauseWithoutCrashing) {
    // The literal values are pinned because callers may compare or log the raw codes.
    EXPECT_EQ(kErrXFileBadFile, MakeFailure(0x8876038Fu));
    EXPECT_EQ(kErrXFileParseError, MakeFailure(0x88760390u));
    EXPECT_EQ(kErrXFileNoMoreObjects, MakeFailure(0x88760393u));
    const std::string good = testing::SkinnedQuadX();
    std::vector<std::uint8_t> compressed = XFileCompress(Bytes(good));
    std::vector<std::uint8_t> wrong_size = compressed;
    // The header "xof 0303txt 0032" takes 16 bytes, so this changes the first byte behind it, in
    // the stored size.
    wrong_size[16] ^= 0x40;
    std::vector<std::uint8_t> broken_chunk = compressed;
    std::vector<std::uint8_t> truncated = XFileTextToBinary(good);
    // Cutting seven bytes off the end leaves the header whole, so the file is recognised and fails
    // later, as a parse error.
    truncated.resize(truncated.size() - 7);
    broken_chunk[30] ^= 0xFF;
    const Hresult bad = kErrXFileBadFile, parse = kErrXFileParseError;
    // The name is printed with a failed expectation, to tell which entry of the table it was.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Hresult result;
    } cases[] = {
        {"empty", {}, bad},
        {"no header", Bytes("xof 0303"), bad},
        {"unknown format", Bytes("xof 0303abc 0032Frame {}"), bad},
        {"compressed size wrong", wrong_size, bad},
        {"compressed chunk broken", broken_chunk, bad},
        {"unresolved reference", Bytes("xof 0303txt 0032Frame A { { Missing } }"), bad},
        {"unknown template", Bytes("xof 0303txt 0032Nothing { 1; }"), parse},
        {"unclosed object", Bytes("xof 0303txt 0032Frame A { Frame B {"), parse},
        {"count beyond the data", Bytes("xof 0303txt 0032FloatKeys { 4000000000; 1.0; }"), parse},
        {"number left over", Bytes("xof 0303txt 0032Vector { 1.0; 2.0; 3.0; 4.0; }"), parse},
        {"string for a number", Bytes("xof 0303txt 0032Vector { \"x\"; 2.0; 3.0; }"), parse},
        {"child of a closed template", Bytes("xof 0303txt 0032Vector { 1; 2; 3; Frame {} }"),
         parse},
        {"truncated binary", truncated, parse},
        {"self-nesting template",
         Bytes("xof 0303txt 0032template Loop { <0B5E6A10-1111-4222-8333-944455556668> Loop l; }"
               " Loop { 1; }"),
         parse},
    };
    for (const auto& c : cases) {
        // A new reader for each case keeps templates declared by one case, such as Loop, out of
        // the next.
        XFile reader;
        XFileEnum objects;
        EXPECT_EQ(reader.CreateEnumObject(c.bytes.data(), c.bytes.size(), &objects), c.result)
            << c.name;
        // A refused file must hand out no objects, even when some were read before the error.
        EXPECT_TRUE(objects.objects.empty()) << c.name;
    }
}

// Exporters spell template names in other cases; they match as D3DX's
// reader matches them, and objects carry the name's first spelling. A file
// that declares a known template again in another case keeps that spelling.
TEST(XFileTest, TemplateNamesMatchWithoutRegardToCase) {
    XFile reader;
    XFileEnum objects;
    // VECTOR repeats a built-in name in another case with a GUID of its own. The material and its
    // texture name are misspelled as well, one nested in the other.
    const std::string file =
        "xof 0303txt 0032\n"
        "template VECTOR { <0B5E6A10-1111-4222-8333-94445555666A> FLOAT x; FLOAT y; FLOAT z; }\n"
        "MeshMaterialList { 1; 1; 0;; material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
        "TextureFileName { \"a.png\"; } } }\n"
        "vector { 1; 2; 3; }\n";
    ASSERT_EQ(reader.CreateEnumObject(file.data(), file.size(), &objects), kOk);
    ASSERT_EQ(objects.objects.size(), 2u);
    const XFileData& material = *objects.objects[0]->child(0);
    EXPECT_EQ(material.type_name(), "Material");
    EXPECT_EQ(material.child(0)->type_name(), "TextureFilename");
    EXPECT_EQ(objects.objects[1]->type_name(), "Vector");
    Guid declared;
    ASSERT_TRUE(ParseGuid("0B5E6A10-1111-4222-8333-94445555666A", &declared));
    // The new declaration replaces the GUID but not the spelling: the object is called "Vector"
    // and carries the GUID from this file.
    EXPECT_EQ(objects.objects[1]->type(), declared);
    ASSERT_NE(reader.FindTemplate("vector"), nullptr);
    EXPECT_EQ(reader.FindTemplate("vector")->name, "Vector");
}

// D3DX's extension templates are known without a declaration.
TEST(XFileTest, ExtensionTemplatesNeedNoDeclaration) {
    XFile reader;
    XFileEnum objects;
    const std::string file =
        "xof 0303txt 0032\n"
        "DeclData { 1; 2; 0; 6; 0;; 3; 1065353216, 0, 3212836864; }\n"
        "FVFData { 256; 2; 0, 1065353216; }\n"
        "EffectInstance { \"glow.fx\"; EffectParamFloats { \"Tint\"; 2; 0.5, 1.0; } "
        "EffectParamString { \"Map\"; \"glow.png\"; } EffectParamDWord { \"Passes\"; 2; } }\n";
    ASSERT_EQ(reader.CreateEnumObject(file.data(), file.size(), &objects), kOk);
    ASSERT_EQ(objects.objects.size(), 3u);
    // DeclData: the element count, one element of four DWORDs, the count of
    // DWORDs and the DWORDs.
    EXPECT_EQ(objects.objects[0]->data().size(), 4u + 16u + 4u + 12u);
    // Four DWORDs of 4 bytes: the format code, the count and the two counted values.
    EXPECT_EQ(objects.objects[1]->data().size(), 16u);
    const XFileData& effect = *objects.objects[2];
    ASSERT_EQ(effect.child_count(), 3u);
    EXPECT_EQ(effect.child(2)->type_name(), "EffectParamDWord");
    // The DWORD follows the string's NUL directly, with no padding to a 4-byte boundary: 7 bytes
    // of text, then 2 in little-endian order.
    const std::vector<std::uint8_t> passes = {'P', 'a', 's', 's', 'e', 's', 0, 2, 0, 0, 0};
    EXPECT_EQ(effect.child(2)->data(), passes);
}

TEST(XFileTest, TemplatesRegisteredFromTextAreKnownToLaterFiles) {
    XFile reader;
    const std::string templates =
        "xof 0303txt 0032\ntemplate Pair { <0B5E6A10-1111-4222-8333-944455556669> DWORD a; "
        "SDWORD b; }";
    // The same reader must serve both calls, since the second file uses Pair without declaring it.
    ASSERT_EQ(reader.RegisterTemplates(templates.data(), templates.size()), kOk);
    const std::string file = "xof 0303txt 0032\nPair p { 7; -1; }";
    XFileEnum objects;
    ASSERT_EQ(reader.CreateEnumObject(file.data(), file.size(), &objects), kOk);
    // Two 4-byte little-endian values; -1 as a signed DWORD is four bytes of 0xFF.
    const std::vector<std::uint8_t> expected = {7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(objects.objects[0]->data(), expected);
    // A file with data is no template block.
    EXPECT_TRUE(Failed(reader.RegisterTemplates(file.data(), file.size())));
}

TEST(XFileTest, GuidsReadInEveryWrittenForm) {
    Guid a, b, c;
    // The same GUID bare with mixed case, in angle brackets and in braces: case and enclosure must
    // not affect the value.
    ASSERT_TRUE(ParseGuid("DC475F64-B932-4f21-95D2-9254B8D0157D", &a));
    ASSERT_TRUE(ParseGuid("<DC475F64-B932-4F21-95D2-9254B8D0157D>", &b));
    ASSERT_TRUE(ParseGuid("{dc475f64-b932-4f21-95d2-9254b8d0157d}", &c));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a.data1, 0xDC475F64u);
    EXPECT_EQ(a.data4[7], 0x7D);
    // The text form is upper case without enclosure, whatever form was read.
    EXPECT_EQ(GuidText(a), "DC475F64-B932-4F21-95D2-9254B8D0157D");
    // One digit short, then a letter where the first hyphen belongs: both are refused.
    EXPECT_FALSE(ParseGuid("DC475F64-B932-4f21-95D2-9254B8D0157", &a));
    EXPECT_FALSE(ParseGuid("DC475F64xB932-4f21-95D2-9254B8D0157D", &a));
}

}  // namespace
}  // namespace gpu
