#pragma once
// The 16 fields of a log table, in their fixed order: other code addresses fields by this index as well
// as by name.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

enum class FieldType : char { C = 'C', V = 'V' };

struct FieldDef {
    std::string_view name;
    FieldType type;
    int width;   // declared width; a V field keeps up to kVFieldLimit characters whatever its width
};

constexpr int kFieldCount = 16;
constexpr int kVFieldLimit = 254;

enum FieldIndex : int {
    fDomain = 0, fUser, fPassword, fDate, fTime, fCommand, fDirectory, fFile,
    fProtocol, fCode, fBytes, fDayOfWeek, fMonth, fWeek, fHour, fDomExt
};

inline constexpr std::array<FieldDef, kFieldCount> kLogFields{{
    {"Domain", FieldType::V, 20},   {"User", FieldType::V, 1},      {"Password", FieldType::V, 1},
    {"Date", FieldType::C, 8},      {"Time", FieldType::C, 14},     {"Command", FieldType::C, 4},
    {"Directory", FieldType::V, 15}, {"File", FieldType::V, 15},    {"Protocol", FieldType::C, 10},
    {"Code", FieldType::C, 4},      {"Bytes", FieldType::C, 10},    {"DayOfWeek", FieldType::C, 9},
    {"Month", FieldType::C, 2},     {"Week", FieldType::C, 2},      {"Hour", FieldType::C, 5},
    {"DomExt", FieldType::C, 3},
}};

// Index of a field name matched without regard to letter case; -1 when it names no field.
int fieldIndexOf(std::string_view name);

// The value as the table stores it: cut to the field's room (the width of a C field, kVFieldLimit of a
// V field) and without trailing blanks.
std::string_view storedForm(int field, std::string_view value);

// A whole record, field values in index order.
using Record = std::array<std::string, kFieldCount>;

} // namespace vantrel
