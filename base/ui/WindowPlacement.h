#pragma once
// Placement helpers shared by the small windows.
class QWidget;

namespace vantrel {

// Moves a top-level window to the centre of the screen it is on (the primary one when it has none).
void centreOnScreen(QWidget *window);

// The program's font: "Liberation Sans" 11 pixels high.
void useProgramFont(QWidget *window);

} // namespace vantrel
