#pragma once
// Placement helpers shared by the small windows.
class QWidget;

namespace vantrel {

// Moves a top-level window to the centre of the screen it is on (the primary one when it has none).
void centreOnScreen(QWidget *window);

} // namespace vantrel
