/*
 * Checks the readers that turn animation pack, cell map and project XML into objects. Most cases
 * feed a small XML fragment through the pack reader and inspect the result, so each pins one rule
 * for absent, malformed or unusual input. The common pattern is that a bad field falls back to a
 * default, while a document that cannot be parsed yields a null pointer. The last test goes
 * through real file lookup, where a project pulls in the packs and cell maps it names.
 */
#include "graphics/articulated/articulated_xml.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "graphics/tests/graphics_fixture.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"

namespace {

// The body goes inside the root element the pack reader expects, so a case supplies only the
// children it is about.
std::unique_ptr<SsAnimePack> Pack(const std::string& body) {
    const std::string text = "<SpriteStudioAnimePack>" + body + "</SpriteStudioAnimePack>";
    return ParseAnimePackXml(text.data(), text.size());
}

std::string Utf8(const char8_t* text) {
    // A u8 literal has type char8_t in C++20 and does not convert to char by itself. The cast
    // keeps the UTF-8 bytes as they are, whatever the source or system code page.
    return reinterpret_cast<const char*>(text);
}

// One key of one attribute of one part animation.
std::string Key(const std::string& key) {
    // The argument may hold several key elements; they all land in the one POSX attribute.
    // FirstKey relies on this nesting.
    return "<animeList><anime><name>a</name><partAnimes><partAnime><partName>p</partName>"
           "<attributes><attribute tag=\"POSX\">" +
           key + "</attribute></attributes></partAnime></partAnimes></anime></animeList>";
}

const SsKeyframe& FirstKey(const SsAnimePack& pack) {
    // Each at() throws if its level is missing, so a reader that drops an element fails the test
    // instead of reading past a vector.
    return *pack.animeList.at(0)->partAnimes.at(0)->attributes.at(0)->keys.at(0);
}

// One row of the parameterised test. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct ReaderCase {
    const char* name;
    std::string body;
    std::function<void(const SsAnimePack&)> check;
};

class PackReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(PackReader, ReadsTheFieldAsTheFilesMeanIt) {
    const auto pack = Pack(GetParam().body);
    ASSERT_NE(pack, nullptr);
    GetParam().check(*pack);
}

// The elements are left open on purpose: a case adds its fields and then closes value, partList
// and Model itself.
const std::string kPart = "<Model><partList><value><name>p</name>";

INSTANTIATE_TEST_SUITE_P(
    Cases, PackReader,
    ::testing::Values(
        ReaderCase{"RatesWithoutTheirElementKeepDefaults", kPart + "</value></partList></Model>",
                   [](const SsAnimePack& p) {
                       const auto& rates = p.Model.partList.at(0)->inheritRates;
                       for (int tag = 0; tag < kSsTagCount; ++tag) {
                           // The flips and hide start at 0 and every other tag at 1, so a part
                           // without the element inherits all but those five.
                           const bool off = tag == kSsFlpH || tag == kSsFlpV || tag == kSsHide ||
                                            tag == kSsIflH || tag == kSsIflV;
                           EXPECT_EQ(rates[tag], off ? 0.0f : 1.0f) << tag;
                       }
                   }},
        ReaderCase{"RateChildNamesTheRateAndItsTextTheTag",
                   kPart + "<ineheritRates><_x>ALPH</_x><HIDE>0.5</HIDE></ineheritRates>"
                           "</value></partList></Model>",
                   [](const SsAnimePack& p) {
                       // "_x" is no number: atof gives 0 for ALPH. "0.5" names no tag, so
                       // HIDE keeps its default.
                       EXPECT_EQ(p.Model.partList.at(0)->inheritRates[kSsAlph], 0.0f);
                       EXPECT_EQ(p.Model.partList.at(0)->inheritRates[kSsHide], 0.0f);
                       // A tag that no child mentions is left at its default of 1.
                       EXPECT_EQ(p.Model.partList.at(0)->inheritRates[kSsPosX], 1.0f);
                   }},
        ReaderCase{"EnumerationsAndBooleans",
                   kPart + "<type>normal</type><alphaBlendType>Mix</alphaBlendType><show>1</show>"
                           "<locked>2</locked><parentIndex>-1</parentIndex></value></partList>"
                           "</Model>",
                   [](const SsAnimePack& p) {
                       const SsPart& part = *p.Model.partList.at(0);
                       // Enumerations are stored as numbers: "normal" gives 1, and a text that
                       // matches no literal gives -1.
                       EXPECT_EQ(part.type, 1);
                       EXPECT_EQ(part.alphaBlendType, -1);  // case-sensitive
                       EXPECT_TRUE(part.show);
                       EXPECT_FALSE(part.locked);  // only exactly 1 is true
                       EXPECT_EQ(part.parentIndex, -1);
                       EXPECT_EQ(part.inheritType, -1);  // missing element: no literal matched
                   }},
        ReaderCase{"LinearKeyCarriesNoCurve",
                   Key("<key time=\"3\" ipType=\"linear\"><curve>1 2 3 4</curve>"
                       "<value>5</value></key>"),
                   [](const SsAnimePack& p) {
                       const SsKeyframe& k = FirstKey(p);
                       EXPECT_EQ(k.time, 3);
                       EXPECT_EQ(k.ipType, kSsIpLinear);
                       // The curve element is present with four numbers, yet its fields stay zero
                       // because a linear key does not read it.
                       EXPECT_EQ(k.curve.startTime, 0.0f);
                       EXPECT_EQ(k.curve.endValue, 0.0f);
                   }},
        ReaderCase{"BezierReadsFourCurveNumbersAndThreeStayZero",
                   Key("<key time=\"0\" ipType=\"bezier\"><curve>1 2 3 4</curve></key>"
                       "<key time=\"1\" ipType=\"hermite\"><curve>1 2 3</curve></key>"
                       "<key time=\"2\" ipType=\"spline\"/>"),
                   [](const SsAnimePack& p) {
                       const auto& keys = p.animeList[0]->partAnimes[0]->attributes[0]->keys;
                       // The second number is the start value and the fourth the end value, so "1
                       // 2 3 4" gives 2 and 4 here.
                       EXPECT_EQ(keys[0]->curve.startValue, 2.0f);
                       EXPECT_EQ(keys[0]->curve.endValue, 4.0f);
                       // Three numbers are not enough, and the curve is then left untouched as a
                       // whole: even the first number, 1, is not stored.
                       EXPECT_EQ(keys[1]->curve.startTime, 0.0f);
                       // An unknown interpolation name gives no interpolation; the key itself
                       // still loads.
                       EXPECT_EQ(keys[2]->ipType, kSsIpNone);
                   }},
        ReaderCase{"SettingsWithoutFpsAndWithOneNumberCanvas",
                   "<settings><frameCount>12</frameCount><canvasSize>5</canvasSize>"
                   "<pivot>0.5  1</pivot><sortMode>z</sortMode></settings>",
                   [](const SsAnimePack& p) {
                       // A missing number reads as 0, so code that divides by fps has to expect
                       // zero.
                       EXPECT_EQ(p.settings.fps, 0);
                       EXPECT_EQ(p.settings.frameCount, 12);
                       // A pair needs two tokens. With only "5" neither half is set, so x is 0 and
                       // not 5.
                       EXPECT_EQ(p.settings.canvasSize.x, 0.0f);
                       EXPECT_EQ(p.settings.canvasSize.y, 0.0f);
                       // Two spaces give an empty second token.
                       EXPECT_EQ(p.settings.pivot.x, 0.5f);
                       // "0.5  1" splits at each space into "0.5", "" and "1". The empty token
                       // becomes y, which reads as 0, and the "1" is never used.
                       EXPECT_EQ(p.settings.pivot.y, 0.0f);
                       EXPECT_EQ(p.settings.sortMode, 1);
                   }},
        ReaderCase{"ValueTextsBecomeFloatsOnlyWhenPlainNumbers",
                   Key("<key time=\"0\"><value>-1.5</value></key>"
                       "<key time=\"1\"><value>1e3</value></key>"
                       "<key time=\"2\"><value><a>1</a><b><c>x</c></b></value></key>"
                       "<key time=\"3\"><value/></key>"),
                   [](const SsAnimePack& p) {
                       const auto& keys = p.animeList[0]->partAnimes[0]->attributes[0]->keys;
                       // The kind is asserted before the value is read, since the accessor used
                       // must suit the kind.
                       ASSERT_EQ(keys[0]->value.kind(), any::CAny::kFloat);
                       EXPECT_EQ(keys[0]->value.AsFloat(), -1.5f);
                       // The exponent form is not taken as a plain number, so "1e3" stays text and
                       // does not become 1000.
                       ASSERT_EQ(keys[1]->value.kind(), any::CAny::kText);
                       EXPECT_EQ(keys[1]->value.AsText(), "1e3");
                       // A value with child elements becomes a table keyed by element name, and
                       // the rule applies again inside it: a holds the float 1, while b is a table
                       // of its own.
                       ASSERT_EQ(keys[2]->value.kind(), any::CAny::kTable);
                       EXPECT_EQ(keys[2]->value.Member("a").AsFloat(), 1.0f);
                       EXPECT_EQ(keys[2]->value.Member("b").Member("c").AsText(), "x");
                       // An element with no content is empty, which is a different kind from an
                       // empty text.
                       EXPECT_EQ(keys[3]->value.kind(), any::CAny::kEmpty);
                   }},
        ReaderCase{"JapaneseTextIsStoredInCodePage932AndTagsAreNotConverted",
                   Utf8(u8"<Model><partList><value><name>腕</name></value></partList></Model>") +
                       Key("<key time=\"0\"><value>" + Utf8(u8"腕") + "</value></key>"),
                   [](const SsAnimePack& p) {
                       // The input is UTF-8, three bytes for this character; the stored name holds
                       // its two bytes in code page 932. Names compared with these must be in that
                       // code page too.
                       EXPECT_EQ(p.Model.partList.at(0)->name, "\x98\x72");
                       EXPECT_EQ(FirstKey(p).value.AsText(), "\x98\x72");
                       EXPECT_EQ(p.animeList[0]->partAnimes[0]->attributes[0]->tag, kSsPosX);
                   }},
        ReaderCase{"KeysSharingATimeBothStayAndTheIndexKeepsTheFirst",
                   Key("<key time=\"4\"><value>1</value></key>"
                       "<key time=\"4\"><value>2</value></key><key><value>3</value></key>"),
                   [](const SsAnimePack& p) {
                       const auto& a = *p.animeList[0]->partAnimes[0]->attributes[0];
                       ASSERT_EQ(a.keys.size(), 3u);
                       // Both keys at time 4 stay in the list, but the index entry made by the
                       // first is not replaced, so a lookup by time finds value 1 and not 2.
                       EXPECT_EQ(a.keyIndex.at(4), a.keys[0].get());
                       // A key without a time loads, at time 0.
                       EXPECT_EQ(a.keyIndex.at(0), a.keys[2].get());
                   }},
        ReaderCase{"ListsTakeEverySiblingAfterTheirFirstItem",
                   "<cellmapNames><x>skipped</x><value>a</value><other>b</other>"
                   "<value/></cellmapNames><name>pack</name>",
                   [](const SsAnimePack& p) {
                       // Items before the first "value" are skipped. From there on each sibling
                       // counts whatever its name, so "other" adds "b" and the empty element adds
                       // an empty string.
                       EXPECT_EQ(p.cellmapNames, (std::vector<std::string>{"a", "b", ""}));
                       EXPECT_EQ(p.name, "pack");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArticulatedReaders, BrokenDocumentsFailAndMissingRootsLoad) {
    // The length 21 covers the whole opening tag, so the failure comes from the missing end tag
    // and not from a cut text.
    EXPECT_EQ(ParseCellMapXml("<SpriteStudioCellMap>", 21), nullptr);
    EXPECT_EQ(ParseCellMapXml("", 0), nullptr);
    const std::string other = "<Other><name>x</name></Other>";
    // A well-formed document with another root is no error. The result is an object with default
    // fields, and the name "x" under the wrong root is not picked up.
    const auto map = ParseCellMapXml(other.data(), other.size());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->name, "");
    // Nesting beyond what the parser takes fails the load, without a crash.
    std::string deep = "<SpriteStudioAnimePack>";
    // The root and 101 nested elements make 102 levels. All tags are closed, so depth is the only
    // reason left for the failure.
    for (int i = 0; i < 101; ++i) deep += "<value>";
    for (int i = 0; i < 101; ++i) deep += "</value>";
    deep += "</SpriteStudioAnimePack>";
    EXPECT_EQ(ParseAnimePackXml(deep.data(), deep.size()), nullptr);
}

TEST(ArticulatedReaders, CellMapFields) {
    const std::string text =
        "<SpriteStudioCellMap><name>body</name><imagePath>img/body.png</imagePath>"
        "<pixelSize>64 32</pixelSize><overrideTexSettings>1</overrideTexSettings>"
        "<wrapMode>mirror</wrapMode><filterMode>linear</filterMode><cells><cell><name>head</name>"
        "<pos>1 2</pos><size>3 4</size><pivot>-0.5 0.25</pivot><rotated>1</rotated></cell>"
        "<cell><name>arm</name></cell></cells></SpriteStudioCellMap>";
    const auto map = ParseCellMapXml(text.data(), text.size());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->imagePath, "img/body.png");
    EXPECT_EQ(map->pixelSize.x, 64.0f);
    EXPECT_TRUE(map->overrideTexSettings);
    // Wrap names map to numbers: "mirror" is 2 here, and "repeat" is 1 in the project test below.
    EXPECT_EQ(map->wrapMode, 2);
    EXPECT_EQ(map->filterMode, 1);
    // The second cell has only a name and still counts, as its other fields are optional.
    ASSERT_EQ(map->cells.size(), 2u);
    EXPECT_EQ(map->cells[0]->pivot.x, -0.5f);
    EXPECT_EQ(map->cells[0]->size.y, 4.0f);
    EXPECT_TRUE(map->cells[0]->rotated);
}

// Loading a project opens files by path, so these tests need the graphics fixture and its added
// files, unlike the readers above that take text in memory.
class ArticulatedProjectReader : public graphics_testing::GraphicsTest {};

TEST_F(ArticulatedProjectReader, LoadsNamedFilesAndLeavesMissingOnesOut) {
    const std::string project =
        "<SpriteStudioProject><settings><animeBaseDirectory>anim</animeBaseDirectory>"
        "<wrapMode>repeat</wrapMode></settings>"
        "<cellmapNames><value>c.ssce</value></cellmapNames>"
        "<animepackNames><value>missing.ssae</value><value>a.ssae</value></animepackNames>"
        "</SpriteStudioProject>";
    AddFile("articulated\\f.sspj", {project.begin(), project.end()});
    const std::string pack = "<SpriteStudioAnimePack><name>a</name></SpriteStudioAnimePack>";
    // The pack lies in "anim" because the project names that as its animation base directory. No
    // such directory is given for cell maps, so c.ssce lies beside the project.
    AddFile("articulated\\anim\\a.ssae", {pack.begin(), pack.end()});
    const std::string cells = "<SpriteStudioCellMap><name>c</name></SpriteStudioCellMap>";
    AddFile("articulated\\c.ssce", {cells.begin(), cells.end()});

    // The loader takes a narrow path, so the wide program folder is converted to code page 932
    // first.
    const std::string path =
        win::ToNarrow(win::kCodePageShiftJis, win::GetProgramFolder()) + "\\articulated\\f.sspj";
    const auto loaded = LoadProjectXml(path.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->wrapMode, 1);
    // The missing pack leaves no null entry behind: the list has one element, and a.ssae moves up
    // to index 0.
    ASSERT_EQ(loaded->animePacks.size(), 1u);
    EXPECT_EQ(loaded->animePacks[0]->name, "a");
    ASSERT_EQ(loaded->cellMaps.size(), 1u);
    // "f.sspj" has 6 characters, so cutting them off leaves the folder with its trailing
    // backslash.
    EXPECT_EQ(loaded->folder, path.substr(0, path.size() - 6));
    EXPECT_EQ(LoadProjectXml((path + "x").c_str()), nullptr);
}

}  // namespace
