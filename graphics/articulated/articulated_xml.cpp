/*
 * Turns the XML text of a project, an animation pack or a cell map into an object tree. A Load
 * function reads the file's bytes, the matching Parse function builds a tinyxml2 document and
 * hands its root element to a reader, and the readers walk down the child elements, wrapping them
 * in SsXmlIArchiver objects that convert texts to field values. Loading a project has a second
 * stage, which opens the pack and cell map files named in it. That stage joins the names to the
 * project's folder and base directories, so the project must be parsed before its members are
 * loaded.
 */
#include "graphics/articulated/articulated_xml.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/win/code_page.h"
#include "platform/win/path.h"
#include "vlib/file_access.h"

using tinyxml2::XMLElement;

namespace {

// Element texts are UTF-8; the objects keep code page 932.
std::string Utf8To932(const char* text) {
    // The text must not be null, because the view finds its length by the terminating zero;
    // callers test GetText first.
    const std::string_view view(text);
    bool ascii = true;
    for (unsigned char c : view) ascii = ascii && c < 0x80;
    // ASCII text needs no conversion and skips the way through wide characters.
    if (ascii) return std::string(view);
    return win::ToNarrow(win::kCodePageShiftJis, win::ToWide(win::kCodePageUtf8, view));
}

// The text split at single spaces: each space ends a token, so two spaces
// give an empty one; a last token is counted when not empty.
std::vector<std::string_view> SplitAtSpaces(std::string_view text) {
    // "1 2" gives two tokens, "1  2" gives "1", "" and "2", and "1 2 " gives two, since nothing
    // follows the last space. The tokens are views into the caller's text, which must outlive
    // them.
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') continue;
        tokens.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start < text.size()) tokens.push_back(text.substr(start));
    return tokens;
}

float AtoF(std::string_view token) {
    // A view has no terminating zero at its end, so the token is copied into a string before atof
    // reads it. An empty token or one that does not start as a number gives 0.
    return static_cast<float>(std::atof(std::string(token).c_str()));
}

// Reads an enumeration as text: -1 unless a literal matches (its position).
template <std::size_t N>
void ReadEnum(SsXmlIArchiver& ar, const char* name, const std::array<const char*, N>& texts,
              std::int32_t* out) {
    // With a null element the field keeps its value; this is the one case where -1 is not stored
    // for want of a match.
    if (ar.element() == nullptr) return;
    std::string text;
    // ReadText leaves the text empty for a missing child, so a missing child ends as -1 just like
    // an unknown text.
    ar.ReadText(name, &text);
    *out = -1;
    for (std::size_t i = 0; i < N; ++i)
        if (text == texts[i]) *out = static_cast<std::int32_t>(i);
}

// The position in the table is the number stored, so "mirror" gives 2 and reordering the entries
// changes what is read. Cell maps and the project settings share it.
constexpr std::array<const char*, 3> kWrapModes = {"clamp", "repeat", "mirror"};

// Reads the list `list` of `parent`: its first `first` child and every
// following sibling element, whatever its name.
template <typename T, typename Read>
void ReadList(const XMLElement* parent, const char* list, const char* first,
              std::vector<std::unique_ptr<T>>* out, Read read) {
    // Accepting null here lets callers pass the result of FirstChildElement straight on.
    if (parent == nullptr) return;
    const XMLElement* holder = parent->FirstChildElement(list);
    if (holder == nullptr) return;
    for (const XMLElement* e = holder->FirstChildElement(first); e != nullptr;
         e = e->NextSiblingElement()) {
        auto item = std::make_unique<T>();
        // Each item gets an archiver over its own element, so `read` is never handed a null one
        // from here.
        SsXmlIArchiver ar(e);
        read(ar, *item);
        out->push_back(std::move(item));
    }
}

// Serves both the pack's settings and those of a single animation. The archiver may hold a null
// element, in which case the settings stay as they were.
void ReadSettings(SsXmlIArchiver& ar, SsAnimationSettings& s) {
    ar.ReadInt("fps", &s.fps);
    ar.ReadInt("frameCount", &s.frameCount);
    // ReadFloat2 writes two floats from the address it is given, so the second component must lie
    // directly behind x.
    ar.ReadFloat2("canvasSize", &s.canvasSize.x);
    ar.ReadFloat2("pivot", &s.pivot.x);
    ReadEnum(ar, "sortMode", std::array<const char*, 2>{"prio", "z"}, &s.sortMode);
}

// Runs as a ReadList callback, so the element is not null; the search for the rates below relies
// on that.
void ReadPart(SsXmlIArchiver& ar, SsPart& p) {
    ar.ReadText("name", &p.name);
    ar.ReadInt("arrayIndex", &p.arrayIndex);
    ar.ReadInt("parentIndex", &p.parentIndex);
    ReadEnum(ar, "type", std::array<const char*, 4>{"null", "normal", "text", "instance"}, &p.type);
    ReadEnum(
        ar, "boundsType",
        std::array<const char*, 6>{"none", "quad", "aabb", "circle", "circle_smin", "circle_smax"},
        &p.boundsType);
    ReadEnum(ar, "inheritType", std::array<const char*, 2>{"parent", "self"}, &p.inheritType);
    ReadEnum(ar, "alphaBlendType", std::array<const char*, 4>{"mix", "mul", "add", "sub"},
             &p.alphaBlendType);
    ar.ReadBool("show", &p.show);
    ar.ReadBool("locked", &p.locked);
    // The files' own spelling. Each child's text names the tag and its element
    // name is the rate; a child whose text is no tag is ignored.
    const XMLElement* rates = ar.element()->FirstChildElement("ineheritRates");
    if (rates == nullptr) return;
    for (const XMLElement* c = rates->FirstChildElement(); c != nullptr;
         c = c->NextSiblingElement()) {
        // SsAttributeTagOf compares with strcmp, which must not get a null pointer, so a child
        // without text is replaced by an empty string.
        const std::int32_t tag = SsAttributeTagOf(c->GetText() ? c->GetText() : "");
        if (tag < 0) continue;
        // The tag is at least 0 here and below kSsTagCount, as it is a position in a table of that
        // size. Tags the list does not name keep the rate they had.
        p.inheritRates[static_cast<std::size_t>(tag)] = AtoF(c->Name());
    }
}

// Every character a digit, "+", "-" or ".": the text is a number.
bool IsPlainNumber(const std::string& text) {
    if (text.empty()) return false;
    // Only the characters are tested, not their order: "-" and "1-2" pass, and atof then makes 0
    // and 1 of them, while "1e5" fails and stays a text.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    return true;
}

// A "value" element: a table of its child elements, else a float or a text.
// The parser refuses documents nested deeper than it allows, which bounds the
// recursion.
any::CAny ReadValue(const XMLElement* e) {
    // Child elements take precedence: when there are some, a text standing beside them is not
    // kept.
    if (e->FirstChildElement() != nullptr) {
        any::CAny::table_t table;
        for (const XMLElement* c = e->FirstChildElement(); c != nullptr;
             c = c->NextSiblingElement())
            table.emplace(c->Name(), ReadValue(c));
        return any::CAny::Table(std::move(table));
    }
    // An element with neither children nor text gives a default-constructed value.
    if (e->GetText() == nullptr) return {};
    std::string text = Utf8To932(e->GetText());
    // The type follows from the text alone: "12.5" becomes the float 12.5, and a name made up of
    // digits becomes a number too.
    if (IsPlainNumber(text)) return any::CAny::Float(static_cast<float>(std::atof(text.c_str())));
    return any::CAny::Text(std::move(text));
}

void ReadKey(SsXmlIArchiver& ar, SsKeyframe& k) {
    ar.ReadAttributeInt("time", &k.time);
    std::string ip;
    ar.ReadAttributeText("ipType", &ip);
    static constexpr std::array<const char*, 7> kIpTypes = {
        "invalid", "none", "linear", "hermite", "bezier", "acceleration", "deceleration"};
    // This stays in force when the attribute is missing or matches no literal.
    k.ipType = kSsIpNone;
    // The stored number is the position less one: "invalid" gives -1, "none" 0, "linear" 1 and
    // "deceleration" 5. The table's order must therefore agree with the kSsIp constants.
    for (std::size_t i = 0; i < kIpTypes.size(); ++i)
        if (ip == kIpTypes[i]) k.ipType = static_cast<std::int32_t>(i) - 1;
    if (k.ipType == kSsIpHermite || k.ipType == kSsIpBezier) {
        // ReadFloat4 also returns true when the child is missing or has too few numbers, leaving
        // the array alone. Filling the array with the present values first makes the copy back
        // harmless in those cases.
        float curve[4] = {k.curve.startTime, k.curve.startValue, k.curve.endTime, k.curve.endValue};
        if (ar.ReadFloat4("curve", curve)) {
            k.curve.startTime = curve[0];
            k.curve.startValue = curve[1];
            k.curve.endTime = curve[2];
            k.curve.endValue = curve[3];
        }
    }
    if (const XMLElement* value = ar.element()->FirstChildElement("value"))
        k.value = ReadValue(value);
}

void ReadAttribute(SsXmlIArchiver& ar, SsAttribute& a) {
    std::string tag;
    // The read succeeds for a non-null element even without the attribute; the tag is then looked
    // up as an empty string and stored as -1, as an unknown one is.
    if (ar.ReadAttributeText("tag", &tag)) a.tag = SsAttributeTagOf(tag.c_str());
    // The keys are direct children of the attribute, without a list element around them, so
    // ReadList does not fit here.
    for (const XMLElement* e = ar.element()->FirstChildElement("key"); e != nullptr;
         e = e->NextSiblingElement()) {
        auto key = std::make_unique<SsKeyframe>();
        SsXmlIArchiver key_ar(e);
        ReadKey(key_ar, *key);
        a.keys.push_back(std::move(key));
    }
    // The index is built once all keys are in place, from the times just read.
    a.RebuildKeyIndex();
}

void ReadPartAnime(SsXmlIArchiver& ar, SsPartAnime& pa) {
    ar.ReadText("partName", &pa.partName);
    ReadList(ar.element(), "attributes", "attribute", &pa.attributes, ReadAttribute);
}

void ReadAnimation(SsXmlIArchiver& ar, SsAnimation& a) {
    ar.ReadText("name", &a.name);
    // ReadList has made sure the animation's element is not null. The "settings" child may be
    // missing, and the null archiver then leaves the defaults.
    SsXmlIArchiver settings(ar.element()->FirstChildElement("settings"));
    ReadSettings(settings, a.settings);
    ReadList(ar.element(), "partAnimes", "partAnime", &a.partAnimes, ReadPartAnime);
}

void ReadAnimePack(SsXmlIArchiver& ar, SsAnimePack& pack) {
    // When the document has no root of the expected name, the pack keeps its defaults, and the
    // caller still receives an object and not null.
    if (ar.element() == nullptr) return;
    SsXmlIArchiver settings(ar.element()->FirstChildElement("settings"));
    ReadSettings(settings, pack.settings);
    ar.ReadText("name", &pack.name);
    // The parts lie one level deeper than the other lists, under "Model"; ReadList accepts the
    // null that a missing "Model" gives.
    ReadList(ar.element()->FirstChildElement("Model"), "partList", "value", &pack.Model.partList,
             ReadPart);
    ar.ReadTextList("cellmapNames", &pack.cellmapNames);
    ReadList(ar.element(), "animeList", "anime", &pack.animeList, ReadAnimation);
}

void ReadCell(SsXmlIArchiver& ar, SsCell& c) {
    ar.ReadText("name", &c.name);
    ar.ReadFloat2("pos", &c.pos.x);
    ar.ReadFloat2("size", &c.size.x);
    ar.ReadFloat2("pivot", &c.pivot.x);
    ar.ReadBool("rotated", &c.rotated);
}

void ReadCellMap(SsXmlIArchiver& ar, SsCellMap& map) {
    // As with a pack, a document with another root yields a cell map at its defaults.
    if (ar.element() == nullptr) return;
    ar.ReadText("name", &map.name);
    ar.ReadText("imagePath", &map.imagePath);
    ar.ReadFloat2("pixelSize", &map.pixelSize.x);
    ar.ReadBool("overrideTexSettings", &map.overrideTexSettings);
    ReadEnum(ar, "wrapMode", kWrapModes, &map.wrapMode);
    ReadEnum(ar, "filterMode", std::array<const char*, 2>{"nearest", "linear"}, &map.filterMode);
    ReadList(ar.element(), "cells", "cell", &map.cells, ReadCell);
}

// The folder of a path with its separator ("\" or "/", whichever is last).
std::string FolderOf(std::string_view path) {
    // "a\b/c.xml" gives "a\b/", keeping the separator so that a name can be appended; a bare file
    // name gives an empty string.
    const std::size_t at = path.find_last_of("\\/");
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

// The file of a named pack or cell map: the project folder combined with the
// base folder, a backslash, then the name.
std::string MemberPath(const std::string& folder, const std::string& base,
                       const std::string& name) {
    std::string path = win::PathCombine(folder, base);
    // The separator is added only where it is missing: "a\b" with the name "n" gives "a\b\n". An
    // empty path gets none, which leaves the name alone.
    if (!path.empty() && path.back() != '\\') path.push_back('\\');
    return path + name;
}

void ReadProject(SsXmlIArchiver& ar, SsProject& project, const char* path) {
    if (ar.element() != nullptr) {
        SsXmlIArchiver settings(ar.element()->FirstChildElement("settings"));
        settings.ReadText("animeBaseDirectory", &project.animeBaseDirectory);
        settings.ReadText("cellMapBaseDirectory", &project.cellMapBaseDirectory);
        settings.ReadText("imageBaseDirectory", &project.imageBaseDirectory);
        settings.ReadText("exportBaseDirectory", &project.exportBaseDirectory);
        settings.ReadBool("queryExportBaseDirectory", &project.queryExportBaseDirectory);
        ReadEnum(settings, "wrapMode", kWrapModes, &project.wrapMode);
        ar.ReadTextList("cellmapNames", &project.cellmapNames);
        ar.ReadTextList("animepackNames", &project.animepackNames);
    }
    // Stands outside the test, so the folder is set from the path even when the root element is
    // missing. LoadProjectMembers builds its file paths on it.
    project.folder = FolderOf(path);
}

// Parses the document and runs `read` on its root element named `root`
// (null when there is none); null when the text does not parse.
template <typename T, typename Read>
std::unique_ptr<T> Parse(const char* text, std::size_t size, const char* root, Read read) {
    if (text == nullptr) return nullptr;
    // The document owns the elements and goes away on return, so a reader must not store an
    // element pointer in the object it fills.
    tinyxml2::XMLDocument document;
    if (document.Parse(text, size) != tinyxml2::XML_SUCCESS) return nullptr;
    auto object = std::make_unique<T>();
    SsXmlIArchiver ar(document.FirstChildElement(root));
    read(ar, *object);
    return object;
}

std::optional<std::vector<std::uint8_t>> ReadDocument(const char* path) {
    // A null path is treated like a file that cannot be read, which the Load functions turn into a
    // null result.
    if (path == nullptr) return std::nullopt;
    return LoadWholeFile(path);
}

const char* Chars(const std::vector<std::uint8_t>& bytes) {
    // The bytes carry no terminating zero, so the size must be passed along with this pointer.
    return reinterpret_cast<const char*>(bytes.data());
}

}  // namespace

// Gives the tag's position in the table, so "CELL" is 0, "POSX" 1 and "USER" 30, or -1 for a text
// that is not there. The comparison is exact and minds upper and lower case. The order must agree
// with the kSsTag constants, and the table must stay full: an entry left out at the end would be a
// null pointer handed to strcmp.
std::int32_t SsAttributeTagOf(const char* text) {
    static constexpr std::array<const char*, kSsTagCount> kTags = {
        "CELL", "POSX", "POSY", "POSZ", "ROTX", "ROTY", "ROTZ", "SCLX", "SCLY", "ALPH", "PRIO",
        "FLPH", "FLPV", "HIDE", "VCOL", "VERT", "PVTX", "PVTY", "ANCX", "ANCY", "SIZX", "SIZY",
        "IFLH", "IFLV", "UVTX", "UVTY", "UVRZ", "UVSX", "UVSY", "BNDR", "USER"};
    for (std::size_t i = 0; i < kTags.size(); ++i)
        if (std::strcmp(text, kTags[i]) == 0) return static_cast<std::int32_t>(i);
    return -1;
}

std::array<float, kSsTagCount> SsPart::DefaultInheritRates() {
    std::array<float, kSsTagCount> rates;
    rates.fill(1.0f);
    // These five tags start at 0 where the others have 1. The fill has to come first, as it writes
    // the whole array.
    for (int tag : {kSsFlpH, kSsFlpV, kSsHide, kSsIflH, kSsIflV}) rates[tag] = 0.0f;
    return rates;
}

// The index holds bare pointers to keyframes owned by `keys`, so it must be rebuilt after a key is
// added, removed or given another time.
void SsAttribute::RebuildKeyIndex() {
    keyIndex.clear();
    for (const auto& key : keys) keyIndex.emplace(key->time, key.get());
}

// True means only that there was an element to read from. A missing child leaves `out` as it was,
// while an empty child stores an empty string.
bool SsXmlIArchiver::ReadText(const char* name, std::string* out) {
    if (element_ == nullptr) return false;
    const XMLElement* e = element_->FirstChildElement(name);
    if (e == nullptr) return true;
    *out = e->GetText() ? Utf8To932(e->GetText()) : std::string();
    return true;
}

bool SsXmlIArchiver::ReadTextList(const char* name, std::vector<std::string>* out) {
    if (element_ == nullptr) return false;
    const XMLElement* holder = element_->FirstChildElement(name);
    if (holder == nullptr) return true;
    // Entries are appended to what the list already holds. An empty element still adds an empty
    // string, so the positions match the document.
    for (const XMLElement* e = holder->FirstChildElement("value"); e != nullptr;
         e = e->NextSiblingElement())
        out->push_back(e->GetText() ? Utf8To932(e->GetText()) : std::string());
    return true;
}

// The text goes through a local string that stays empty when the child is missing, so 0 is stored
// then; ReadText in the same case leaves its target alone.
bool SsXmlIArchiver::ReadInt(const char* name, std::int32_t* out) {
    std::string text;
    if (!ReadText(name, &text)) return false;
    *out = std::atoi(text.c_str());
    return true;
}

// Like ReadInt, stores 0 for a missing child or a text that does not start as a number.
bool SsXmlIArchiver::ReadFloat(const char* name, float* out) {
    std::string text;
    if (!ReadText(name, &text)) return false;
    *out = static_cast<float>(std::atof(text.c_str()));
    return true;
}

// Only the number 1 counts as true: "2", the word "true" and a missing child all store false.
bool SsXmlIArchiver::ReadBool(const char* name, bool* out) {
    std::int32_t value = 0;
    if (!ReadInt(name, &value)) return false;
    *out = value == 1;
    return true;
}

// Two floats with too few numbers store 0, 0; four leave the field.
bool SsXmlIArchiver::ReadFloat2(const char* name, float* out) {
    return ReadFloats(name, out, 2, /*zero_when_short=*/true);
}

bool SsXmlIArchiver::ReadFloat4(const char* name, float* out) {
    return ReadFloats(name, out, 4, /*zero_when_short=*/false);
}

bool SsXmlIArchiver::ReadFloats(const char* name, float* out, std::size_t count,
                                bool zero_when_short) {
    if (element_ == nullptr) return false;
    const XMLElement* e = element_->FirstChildElement(name);
    if (e == nullptr) return true;
    const std::string text = e->GetText() ? Utf8To932(e->GetText()) : std::string();
    const auto tokens = SplitAtSpaces(text);
    // For two floats "640 480" stores 640 and 480, and "1 2 3" stores 1 and 2, the rest being
    // ignored. "1  2" has an empty second token and stores 1 and 0. "640" alone is too short and
    // stores 0 and 0.
    const bool enough = tokens.size() >= count;
    if (!enough && !zero_when_short) return true;
    for (std::size_t i = 0; i < count; ++i) out[i] = enough ? AtoF(tokens[i]) : 0.0f;
    return true;
}

// Unlike ReadInt for a child element, a missing attribute leaves the field as it was.
bool SsXmlIArchiver::ReadAttributeInt(const char* name, std::int32_t* out) {
    if (element_ == nullptr) return false;
    if (const char* text = element_->Attribute(name)) *out = std::atoi(text);
    return true;
}

bool SsXmlIArchiver::ReadAttributeText(const char* name, std::string* out) {
    if (element_ == nullptr) return false;
    // The attribute's bytes are taken without conversion to code page 932; the readers here
    // compare them with ASCII literals.
    if (const char* text = element_->Attribute(name)) *out = text;
    return true;
}

std::unique_ptr<SsAnimePack> ParseAnimePackXml(const char* text, std::size_t size) {
    return Parse<SsAnimePack>(text, size, "SpriteStudioAnimePack", ReadAnimePack);
}

std::unique_ptr<SsCellMap> ParseCellMapXml(const char* text, std::size_t size) {
    return Parse<SsCellMap>(text, size, "SpriteStudioCellMap", ReadCellMap);
}

std::unique_ptr<SsProject> ParseProjectXml(const char* text, std::size_t size, const char* path) {
    return Parse<SsProject>(text, size, "SpriteStudioProject",
                            [path](SsXmlIArchiver& ar, SsProject& project) {
                                // FolderOf takes a string view, which must not be made from a null
                                // pointer, hence the empty string.
                                ReadProject(ar, project, path ? path : "");
                            });
}

// Appends to the project's lists, so a second call loads everything again. A member that does not
// load is skipped, so positions in animePacks and cellMaps need not match those in the name lists.
void LoadProjectMembers(SsProject& project) {
    for (const std::string& name : project.animepackNames)
        if (auto pack = LoadAnimePackXml(
                MemberPath(project.folder, project.animeBaseDirectory, name).c_str()))
            project.animePacks.push_back(std::move(pack));
    for (const std::string& name : project.cellmapNames)
        if (auto map = LoadCellMapXml(
                MemberPath(project.folder, project.cellMapBaseDirectory, name).c_str()))
            project.cellMaps.push_back(std::move(map));
}

std::unique_ptr<SsProject> LoadProjectXml(const char* path) {
    const auto bytes = ReadDocument(path);
    auto project = bytes ? ParseProjectXml(Chars(*bytes), bytes->size(), path) : nullptr;
    // The members come last because their paths need the folder, base directories and names that
    // the parse has filled in.
    if (project) LoadProjectMembers(*project);
    return project;
}

std::unique_ptr<SsAnimePack> LoadAnimePackXml(const char* path) {
    const auto bytes = ReadDocument(path);
    return bytes ? ParseAnimePackXml(Chars(*bytes), bytes->size()) : nullptr;
}

std::unique_ptr<SsCellMap> LoadCellMapXml(const char* path) {
    const auto bytes = ReadDocument(path);
    return bytes ? ParseCellMapXml(Chars(*bytes), bytes->size()) : nullptr;
}
