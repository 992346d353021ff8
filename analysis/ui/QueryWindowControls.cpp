/*
 * Builds list boxes and labels under a given parent, and sets a list or radio group so that an
 * index or id without a match leaves nothing chosen.
 */
#include "analysis/ui/QueryWindowControls.h"

#include <QAbstractButton>

#include "base/Text.h"

namespace vantrel::editor {

QComboBox *pickList(QWidget *parent, const char *name, std::span<const std::string_view> items)
{
    auto *combo = named(new QComboBox(parent), name);
    combo->setEditable(false);
    for (std::string_view item : items)
        combo->addItem(latin1(item));
    // Adding the first item to an empty list selects it, so the choice is cleared after the loop.
    combo->setCurrentIndex(-1);
    return combo;
}

QLabel *labelFor(QWidget *parent, const char *text, QWidget *control)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setBuddy(control);
    // A name set earlier on the control is kept.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label->text());
    return label;
}

void choose(QComboBox *combo, int index) { combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1); }

void choose(QButtonGroup *group, int id)
{
    if (QAbstractButton *button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

} // namespace vantrel::editor
