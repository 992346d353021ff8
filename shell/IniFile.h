#pragma once
// The settings file: a plain INI file of [sections] and key=value lines, read once at start-up and
// written once at shutdown.
//
// Reading never fails. Lines end at CR LF, LF or a lone CR; blanks around section names, keys and
// values are dropped; a line that is neither a section header nor a key=value line, and a key before the
// first section, is ignored. Section names and keys are compared without regard to the case of a to z;
// a section that appears twice continues the first one, and of a key that appears twice in a section
// the first value counts.
//
// Values are bytes and come back exactly as they were set: a backslash, CR, LF and NUL are written as
// \\, \r, \n and \0, so no value can add a line or a section; a value with blanks at either end, or one
// that begins and ends with a double quote, is written between double quotes (one pair of enclosing
// quotes is dropped on reading).
//
// Sections and keys keep the order in which they were read or first set; a new key goes to the end of
// its section, a new section to the end of the file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace vantrel {

class IniFile {
public:
    IniFile() = default;

    // The settings in bytes of the file's format.
    static IniFile parse(std::string_view bytes);
    // The settings in the file at path. A missing file gives no settings. A file that exists but cannot
    // be read gives no settings either, and readError() tells why (its contents are unknown, so it must
    // not be replaced by what little is known).
    static IniFile load(const std::string &path);
    // Empty when the file was read whole or did not exist.
    const std::string &readError() const { return readError_; }

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    void remove(std::string_view section, std::string_view key);

    // The value as a decimal integer (blanks around it and a sign allowed, within the 32-bit range);
    // the default when the key is missing or its text is anything else.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // Read as an integer; true when that integer is not 0.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    void writeInteger(std::string_view section, std::string_view key, int value);
    // "0" or "1".
    void writeBool(std::string_view section, std::string_view key, bool value);
    void writeString(std::string_view section, std::string_view key, std::string_view value)
    {
        setValue(section, key, value);
    }

    // The file's bytes: one "[section]" line and its "key=value" lines per section, CR LF line ends.
    void write(QIODevice &out) const;
    // Replaces the file at path with write()'s bytes once they are complete, creating its folder when
    // missing; on failure FileError "Unable to write to <path>" is thrown and the file is left as it was.
    void save(const std::string &path) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    Section *findSection(std::string_view name);
    const Section *findSection(std::string_view name) const;

    std::vector<Section> sections_;
    std::string readError_;
};

// Where the settings file lives: stats.ini in the user's configuration folder of the program.
std::string settingsFilePath();

} // namespace vantrel
