#include "logs/LogFields.h"

namespace vantrel {

static bool equalsFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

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
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    return value;
}

} // namespace vantrel
