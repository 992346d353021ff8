/*
 * Reads INI text into ordered sections of entries, answers lookups from them and writes them back.
 * load() hands the file's bytes to parse(), which decodes values with unescaped(); the setters
 * store plain values, and write() encodes them with escaped() on the way out. The two helpers must
 * change together, or values no longer come back as they were set.
 */
#include "shell/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>

#include "analysis/CompareItems.h"
#include "base/Ascii.h"
#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/Text.h"

namespace vantrel {

namespace {

// CR and LF are not blanks here: parse() has already cut the lines at them, and escaped() writes
// them as escapes.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The size test keeps a lone quote from counting as both the opening and the closing one.
bool quotedAtBothEnds(std::string_view s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }

std::string escaped(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 2);
    for (const char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    // The raw value is tested, because reading trims blanks and drops one pair of quotes. The
    // value "a", quotes included, is written as ""a"", and reading takes off the outer pair.
    if (!value.empty() && (isBlank(value.front()) || isBlank(value.back()) || quotedAtBothEnds(value)))
        out = '"' + out + '"';
    return out;
}

std::string unescaped(std::string_view text)
{
    text = trimmed(text);
    // The quotes come off before the escapes are decoded, the reverse of the order in escaped().
    // Trimming is already done, so blanks inside the quotes survive.
    if (quotedAtBothEnds(text))
        text = text.substr(1, text.size() - 2);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash at the very end has no partner and is kept. Skipping the second character
        // matters: a backslash followed by n is stored as \\n, and must not be read back as a line
        // feed.
        if (c == '\\' && i + 1 < text.size()) {
            switch (text[i + 1]) {
            case '\\': out += '\\'; ++i; continue;
            case 'r': out += '\r'; ++i; continue;
            case 'n': out += '\n'; ++i; continue;
            case '0': out += '\0'; ++i; continue;
            default: break;   // not one of ours: kept as it stands
            }
        }
        out += c;
    }
    return out;
}

} // namespace

IniFile IniFile::parse(std::string_view bytes)
{
    IniFile ini;
    // A UTF-8 byte order mark would otherwise stand before the first [ and hide that section's
    // header.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    Section *current = nullptr;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = at;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const std::string_view line = trimmed(bytes.substr(at, end - at));
        at = end + 1;
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n')
            ++at;

        if (!line.empty() && line.front() == '[') {
            const size_t close = line.find(']');
            if (close == std::string_view::npos) {
                current = nullptr;   // not a header: its keys would land in the wrong section
                continue;
            }
            // For [ab], close is 3 and the name is the 2 characters from index 1; text after the
            // bracket is ignored.
            const std::string_view name = trimmed(line.substr(1, close - 1));
            current = ini.findSection(name);
            if (!current) {
                ini.sections_.push_back(Section{std::string(name), {}});
                // push_back can move the sections in memory, so the pointer is taken from the
                // vector afterwards.
                current = &ini.sections_.back();
            }
            continue;
        }
        // The first = splits the line, so a=b=c gives the key a and the value b=c.
        const size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, eq));
        if (key.empty())
            continue;
        bool known = false;
        for (const Entry &e : current->entries)
            known = known || equalsFolded(e.key, key);
        if (!known)
            current->entries.push_back(Entry{std::string(key), unescaped(line.substr(eq + 1))});
    }
    return ini;
}

IniFile IniFile::load(const std::string &path)
{
    QFile file(pathText(path));
    IniFile ini;
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            ini.readError_ = "Cannot open file \"" + path + "\". " + pathBytes(file.errorString());
        return ini;
    }
    const QByteArray bytes = file.readAll();
    // readAll() can return part of the file when it fails, so the error is checked before parsing;
    // a half-read file would look like one with keys missing.
    if (file.error() != QFileDevice::NoError) {
        ini.readError_ = "Cannot read file \"" + path + "\". " + pathBytes(file.errorString());
        return ini;
    }
    ini = parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    return ini;
}

IniFile::Section *IniFile::findSection(std::string_view name)
{
    for (Section &s : sections_)
        if (equalsFolded(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(std::string_view name) const
{
    // The search itself changes nothing, so the const overload can share it; the result is const
    // again.
    return const_cast<IniFile *>(this)->findSection(name);
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (equalsFolded(e.key, key))
                return e.value;
    return std::nullopt;
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    Section *s = findSection(section);
    if (!s) {
        sections_.push_back(Section{std::string(section), {}});
        s = &sections_.back();
    }
    // An existing entry keeps its place and the spelling of its key, and just its value is
    // replaced.
    for (Entry &e : s->entries) {
        if (equalsFolded(e.key, key)) {
            e.value = std::string(value);
            return;
        }
    }
    s->entries.push_back(Entry{std::string(key), std::string(value)});
}

void IniFile::remove(std::string_view section, std::string_view key)
{
    if (Section *s = findSection(section))
        std::erase_if(s->entries, [&](const Entry &e) { return equalsFolded(e.key, key); });
}

int IniFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::optional<std::string> text = value(section, key);
    if (!text)
        return defaultValue;
    const std::optional<int64_t> n = parseWholeNumber(trimmed(*text));
    // The range is checked on the 64-bit number before it is narrowed: 2147483648 gives the
    // default, not a negative int.
    if (!n || *n < INT_MIN || *n > INT_MAX)
        return defaultValue;
    return int(*n);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    std::optional<std::string> text = value(section, key);
    return text ? std::move(*text) : std::string(defaultValue);
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    setValue(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    setValue(section, key, value ? "1" : "0");
}

void IniFile::write(QIODevice &out) const
{
    std::string bytes;
    for (const Section &s : sections_) {
        bytes += '[' + s.name + "]\r\n";
        for (const Entry &e : s.entries)
            bytes += e.key + '=' + escaped(e.value) + "\r\n";
    }
    writeAll(out, bytes);
}

void IniFile::save(const std::string &path) const
{
    // A FileError from the atomic save is replaced by one that names the path, whatever the cause
    // was.
    try {
        QDir().mkpath(QFileInfo(pathText(path)).absolutePath());
        saveAtomically(path, [this](QIODevice &out) { write(out); });
    } catch (const FileError &) {
        throw FileError("Unable to write to " + path);
    }
}

std::string settingsFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return pathBytes(folder + QStringLiteral("/stats.ini"));
}

} // namespace vantrel
