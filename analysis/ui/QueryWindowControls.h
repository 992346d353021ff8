#pragma once
// Small builders the Query Editor and the Filter Editor share: named controls, pick-only lists and
// radio groups that can show no choice.
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QString>

#include <span>
#include <string_view>

#include "base/ui/Named.h"

namespace vantrel::editor {

using vantrel::named;

// A drop-down list to choose from only, nothing chosen.
QComboBox *pickList(QWidget *parent, const char *name, std::span<const std::string_view> items);

// A label that names control for assistive tools (the label is its buddy).
QLabel *labelFor(QWidget *parent, const char *text, QWidget *control);

// Chooses item index of the list; nothing for an index outside it.
void choose(QComboBox *combo, int index);

// Chooses the radio of the group with that id; none when no radio has it (exclusivity is lifted for
// the clearing, since exclusive radios cannot be cleared one by one).
void choose(QButtonGroup *group, int id);

} // namespace vantrel::editor
