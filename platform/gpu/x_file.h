// The X-file reader: text, binary and zlib-compressed files, templates
// (standard ones built in, more registered from text or binary template
// blocks) and the data objects of a file with their type GUID, name,
// children and data. A data object's data is its members laid out flat in
// little-endian order: WORD 2 bytes, DWORD and FLOAT 4, DOUBLE 8, CHAR, UCHAR
// and BYTE 1, STRING as NUL-terminated bytes, arrays element after element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/types.h"

namespace gpu {

// X-file result codes, with D3DX's values so that a log names the cause:
// a file that cannot be read as an X file at all, text or data that breaks
// the grammar or its templates, and the end of an enumeration.
inline constexpr Hresult kErrXFileBadFile = MakeFailure(0x8876038Fu);
inline constexpr Hresult kErrXFileParseError = MakeFailure(0x88760390u);
inline constexpr Hresult kErrXFileNoMoreObjects = MakeFailure(0x88760393u);

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0, data3 = 0;
    std::uint8_t data4[8] = {};
    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;
};

// Reads "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces or
// angle brackets; false when the text is no GUID.
bool ParseGuid(std::string_view text, Guid* guid);
std::string GuidText(const Guid& guid);

// One member of a template: a primitive or template type, and the array
// dimensions (a number, or the name of an earlier member holding it).
struct XTemplateMember {
    std::string type;  // "DWORD", "FLOAT", ..., or a template name
    std::string name;
    std::vector<std::string> dimensions;
};

struct XTemplate {
    std::string name;
    Guid guid;
    std::vector<XTemplateMember> members;
    bool open = false;                      // any child allowed ("[...]")
    std::vector<std::string> restrictions;  // the child types allowed
};

// One data object. Reference children are the referenced objects, marked
// as references.
class XFileData {
public:
    const std::string& type_name() const { return type_name_; }
    const Guid& type() const { return type_; }
    const std::string& name() const { return name_; }
    const Guid& id() const { return id_; }
    bool is_reference() const { return reference_; }
    const std::vector<std::uint8_t>& data() const { return data_; }
    std::size_t child_count() const { return children_.size(); }
    // Null beyond the last child.
    const XFileData* child(std::size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }

private:
    friend class XFileParser;
    std::string type_name_;
    Guid type_;
    std::string name_;
    Guid id_;
    bool reference_ = false;
    std::vector<std::uint8_t> data_;
    std::vector<std::shared_ptr<XFileData>> children_;
};

// The top-level data objects of one file.
struct XFileEnum {
    std::vector<std::shared_ptr<XFileData>> objects;
};

// Orders template names without regard to ASCII case.
struct XNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Holds the registered templates; a file's own template definitions are
// registered while it is read. Template names match without regard to case,
// as exporters spell them ("TextureFileName" is "TextureFilename"); a data
// object's type name is the spelling under which its template was first
// registered, so that loaders compare one spelling.
class XFile {
public:
    // With the standard templates.
    XFile();
    // Registers the templates of a text or binary template block (a whole
    // X file with "xof" header holding only templates); a template already
    // known by name is replaced (its first spelling stays).
    Hresult RegisterTemplates(const void* data, std::size_t size);
    // Reads a whole X file from memory.
    Hresult CreateEnumObject(const void* data, std::size_t size, XFileEnum* out);

    const XTemplate* FindTemplate(std::string_view name) const;

private:
    friend class XFileParser;
    std::map<std::string, XTemplate, XNameLess> templates_;
};

// The standard templates as a text template block.
std::string_view StandardXTemplates();

// Writes X files: text from a builder, binary and compressed forms from the
// text. Used by the model tools.
// Rewrites a text X file ("txt ") as binary ("bin ") with the same content;
// empty when the text cannot be read.
std::vector<std::uint8_t> XFileTextToBinary(std::string_view text);
// Compresses a text or binary X file into "tzip" or "bzip"; empty on failure.
std::vector<std::uint8_t> XFileCompress(const std::vector<std::uint8_t>& file);

}  // namespace gpu
