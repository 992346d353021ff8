#pragma once
// Opens a URL or a file with the desktop's default program.
#include <string>

namespace vantrel {

// Hands target to the desktop's "open" action (xdg-open). True when the desktop accepted it: the opener
// ended with status 0, or is still busy showing the target after a few seconds. False when the opener
// could not be started, crashed or ended with another status. While it waits, the application's event
// loop runs (the windows stay live); without an application object it simply waits. Shows no message.
bool ShellOpen(const std::string &target);

} // namespace vantrel
