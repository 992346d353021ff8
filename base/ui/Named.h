#pragma once
// The windows give every control its object name (the name tests and assistive tools find it by).
#include <QString>

namespace vantrel {

// The widget, named.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace vantrel
