#pragma once
// The file-name form of a query name, used for its graph images, its linked graph page and the page of
// a single-query run.
#include <string>
#include <string_view>

namespace vantrel {

// Every blank, point "." and slash "/" of name becomes an underscore "_"; every other byte is kept, and
// so is the length. An empty name gives the empty string.
std::string StripSpaces(std::string_view name);

} // namespace vantrel
