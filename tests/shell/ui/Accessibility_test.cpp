// Every control of every window the program creates has a name for screen readers and other
// accessibility clients: its caption, the text of its label, or a short description.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QStackedWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "shell/ui/Program.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// The roles a user operates or reads as one thing.
bool isControl(QAccessible::Role role)
{
    static const std::set<QAccessible::Role> controls{
        QAccessible::PushButton,   QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::List,     QAccessible::Table,       QAccessible::Tree,
        QAccessible::SpinBox,      QAccessible::Slider,   QAccessible::ProgressBar, QAccessible::PageTabList,
        QAccessible::ButtonMenu,   QAccessible::ButtonDropDown, QAccessible::Document};
    return controls.count(role) > 0;
}

QAccessible::Role roleOf(QWidget *widget)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->role() : QAccessible::NoRole;
}

// The parts inside a control (a list's scroll bars, a combo's list, a calendar's buttons) are
// presented by the control they belong to.
bool isPartOfAnother(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w != widget && !w->isWindow() && isControl(roleOf(w)))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// Hidden on purpose (a helper list that is never shown), so never presented. The pages of a page
// control are hidden only while another page is up: they count.
bool neverShown(QWidget *widget)
{
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const bool hidden = w->testAttribute(Qt::WA_WState_Hidden) && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (hidden && !qobject_cast<QStackedWidget *>(w->parentWidget()))
            return true;
    }
    return false;
}

std::string describe(QWidget *widget)
{
    std::string path;
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        const std::string part = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
        path = path.empty() ? part : part + "/" + path;
        if (w->isWindow())
            break;
    }
    return path;
}

class AccessibilityTest : public testing::Test {
protected:
    test::RecordedMessages messages;
    test::TempDir dir;
    ProgramWindows windows;
};

TEST_F(AccessibilityTest, EveryControlOfEveryWindowHasAName)
{
    ASSERT_NE(windows.Form1, nullptr);
    std::vector<std::string> unnamed;
    int controls = 0;
    // Every widget of every window that program start created, whichever windows join it later.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (neverShown(widget))
            continue;
        const QAccessible::Role role = roleOf(widget);
        if (!isControl(role) || isPartOfAnother(widget))
            continue;
        ++controls;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(widget);
        if (a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.push_back(describe(widget));
    }
    EXPECT_GT(controls, 0);
    std::sort(unnamed.begin(), unnamed.end());
    std::string list;
    for (const std::string &name : unnamed)
        list += "\n  " + name;
    EXPECT_TRUE(unnamed.empty()) << "controls without an accessible name:" << list;
}

// Windows are known by their captions.
TEST_F(AccessibilityTest, EveryWindowHasAName)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip)
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << describe(widget);
    }
}

} // namespace
} // namespace vantrel
