#pragma once
// A window's saved place, as the settings file keeps it.

namespace vantrel {

// Top, Left, Width and Height in pixels; a Left of 0 means that no place was saved.
struct WindowBounds {
    int Top = 0;
    int Left = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const WindowBounds &, const WindowBounds &) = default;
};

} // namespace vantrel
