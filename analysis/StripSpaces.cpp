/*
 * Changes a copy of the name in place: "a b/c.d" gives "a_b_c_d".
 */
#include "analysis/StripSpaces.h"

namespace vantrel {

std::string StripSpaces(std::string_view name)
{
    std::string result(name);
    for (char &c : result) {
        if (c == ' ' || c == '.' || c == '/')
            c = '_';
    }
    return result;
}

} // namespace vantrel
