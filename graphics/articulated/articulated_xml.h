// Readers of the three articulated-figure XML documents (project, animation
// pack, cell map) into the objects of articulated_data.h. They check nothing
// beyond the document's form: a missing element leaves its field at the
// default and an unknown enumeration text gives -1.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "graphics/articulated/articulated_data.h"

namespace tinyxml2 {
class XMLElement;
}

// Loads a project file and every animation pack and cell map it names that
// loads (the others are left out). Null when the project file cannot be read
// or parsed. Project loading runs on one thread at a time.
std::unique_ptr<SsProject> LoadProjectXml(const char* path);
std::unique_ptr<SsAnimePack> LoadAnimePackXml(const char* path);
std::unique_ptr<SsCellMap> LoadCellMapXml(const char* path);

// The same from a document in memory (`text` need not end in a zero). The
// project form reads the document alone, its folder taken from `path`;
// LoadProjectMembers then loads the packs and cell maps it names.
std::unique_ptr<SsProject> ParseProjectXml(const char* text, std::size_t size, const char* path);
void LoadProjectMembers(SsProject& project);
std::unique_ptr<SsAnimePack> ParseAnimePackXml(const char* text, std::size_t size);
std::unique_ptr<SsCellMap> ParseCellMapXml(const char* text, std::size_t size);

// The interface every per-class reader is handed: one XML element (possibly
// null). Each read returns false, writing nothing, when the element is null.
class ISsXmlArchiver {
public:
    virtual int kind() const { return 0; }
    virtual ~ISsXmlArchiver() = default;
    virtual bool ReadFloat4(const char* name, float* out) = 0;
    virtual bool ReadFloat2(const char* name, float* out) = 0;
    virtual bool ReadText(const char* name, std::string* out) = 0;
    virtual bool ReadTextList(const char* name, std::vector<std::string>* out) = 0;
    virtual bool ReadBool(const char* name, bool* out) = 0;
    virtual bool ReadFloat(const char* name, float* out) = 0;
    virtual bool ReadInt(const char* name, std::int32_t* out) = 0;
    virtual bool ReadAttributeInt(const char* name, std::int32_t* out) = 0;
    virtual bool ReadAttributeText(const char* name, std::string* out) = 0;
};

class SsXmlIArchiver : public ISsXmlArchiver {
public:
    explicit SsXmlIArchiver(const tinyxml2::XMLElement* element) : element_(element) {}
    int kind() const override { return 1; }
    bool ReadFloat4(const char* name, float* out) override;
    bool ReadFloat2(const char* name, float* out) override;
    bool ReadText(const char* name, std::string* out) override;
    bool ReadTextList(const char* name, std::vector<std::string>* out) override;
    bool ReadBool(const char* name, bool* out) override;
    bool ReadFloat(const char* name, float* out) override;
    bool ReadInt(const char* name, std::int32_t* out) override;
    bool ReadAttributeInt(const char* name, std::int32_t* out) override;
    bool ReadAttributeText(const char* name, std::string* out) override;

    const tinyxml2::XMLElement* element() const { return element_; }

private:
    // `count` numbers of child element `name`, split at single spaces.
    bool ReadFloats(const char* name, float* out, std::size_t count, bool zero_when_short);

    const tinyxml2::XMLElement* element_;
};
