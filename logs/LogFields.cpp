/*
 * Finds log fields by name and trims values to what the table keeps, both by kLogFields.
 */
#include "logs/LogFields.h"

#include "base/Ascii.h"

namespace vantrel {

int fieldIndexOf(std::string_view name)
{
    for (int i = 0; i < kFieldCount; ++i)
        if (equalsFolded(kLogFields[i].name, name))
            return i;
    return -1;
}

std::string_view storedForm(int field, std::string_view value)
{
    const FieldDef &def = kLogFields[field];
    size_t room = def.type == FieldType::C ? size_t(def.width) : size_t(kVFieldLimit);
    if (value.size() > room)
        value = value.substr(0, room);
    // Blanks go after the cut, which can expose them: for Command, "AB  CD" becomes "AB  ", then
    // "AB".
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    return value;
}

} // namespace vantrel
