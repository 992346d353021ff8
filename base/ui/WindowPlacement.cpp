/*
 * Centres a window on its screen and sets its font, each in one independent call.
 */
#include "base/ui/WindowPlacement.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vantrel {

void centreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes title bar and borders, and move() places that same frame for a top-level
    // window.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace vantrel

namespace vantrel {

void useProgramFont(QWidget *window)
{
    QFont font(QStringLiteral("Liberation Sans"));
    // A size in pixels does not vary with the screen's dots per inch, as one in points would.
    font.setPixelSize(11);
    window->setFont(font);
}

} // namespace vantrel
