#pragma once
// Opens a URL or a file with the desktop's default program.
#include <string>

namespace vantrel {

// Hands target to the desktop's "open" action (xdg-open). True when the desktop accepted it: the opener
// ended with status 0, or is still busy showing the target after a few seconds. Shows no message.
bool ShellOpen(const std::string &target);

} // namespace vantrel
