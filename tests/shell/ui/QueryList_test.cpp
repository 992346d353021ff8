// The "All Queries:" list of the main window with the real Query Editor and Filter Editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "analysis/ui/FilterWindowSetup.h"
#include "analysis/ui/QueryWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/ListRows.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// Works the query list of the main window by pressing its buttons while a queued callback plays
// the user inside the editor that opens. Each test then compares the rows shown with the expected
// names, and in places with the definitions behind them, which must agree row by row. The tests
// start from an empty list and a shown main window, so each one first adds the queries it needs
// through the editor. Refusals and failures are read from the recorded messages.
class QueryListWindowTest : public testing::Test {
protected:
    QueryListWindowTest()
    {
        // The form is shown and its events are processed first, so that the list has its real size
        // when doubleClickEmptySpace() computes a point in it.
        form().show();
        QApplication::processEvents();
    }

    TForm1 &form() { return *windows.Form1; }
    TQueryWindow &editor() { return *windows.QueryWindow; }

    // Presses a button of the list; while the editor is shown, the user does what `user` says.
    void press(QPushButton *button, std::function<void(TQueryWindow &)> user)
    {
        bool ran = false;
        // Queued before the click, because click() returns only once the editor has closed; the
        // callback runs from the event loop inside it. The user function must therefore end by
        // closing the editor, or the click would not return.
        QTimer::singleShot(0, &editor(), [&] {
            ran = true;
            EXPECT_TRUE(editor().isVisible());
            user(editor());
        });
        button->click();
        // Still false if the click opened no editor and so ran no event loop.
        EXPECT_TRUE(ran);
    }
    static std::function<void(TQueryWindow &)> named(const char *name)
    {
        // Captures the pointer, not the text, so the name must outlive the returned function; the
        // string literals passed here do.
        return [name](TQueryWindow &w) {
            w.NameEdit->setText(QString::fromLatin1(name));
            w.FirstBreakDownCB->setCurrentIndex(1);
            w.OKButton->click();
        };
    }
    void doubleClickEmptySpace()
    {
        QWidget *viewport = form().AllQueriesLB->viewport();
        // Three pixels above the bottom edge, which lies below the last item as long as the list
        // holds only a few rows.
        const QPointF at(viewport->width() / 2.0, viewport->height() - 3.0);
        QMouseEvent click(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Item views receive their mouse events through the viewport, so the event goes there.
        // sendEvent() is synchronous: if the double-click opens the editor, this returns after the
        // editor has closed.
        QApplication::sendEvent(viewport, &click);
    }
    std::vector<std::string> shown() const { return test::rows(windows.Form1->AllQueriesLB); }
    // Reads the names from the definitions, not the widget, so that comparing with shown() reveals
    // a row that no longer matches its definition.
    std::vector<std::string> defined() const
    {
        std::vector<std::string> out;
        const QueryList &list = windows.Form1->AllQueries.definitions();
        for (size_t i = 0; i < list.size(); ++i)
            out.push_back(list.at(i).Query.Name);
        return out;
    }

    test::RecordedMessages messages;
    test::TempDir dir;
    ProgramWindows windows;
};

TEST_F(QueryListWindowTest, TheEditorsAreCreatedOnceInTheProgramsOrder)
{
    const std::vector<std::string> order = ProgramWindows::creationOrder();
    // Turns a window name into its position in the creation order, so that the checks can compare
    // positions.
    const auto at = [&](const char *name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_GT(at("QueryWindow"), at("ImportProgress"));
    EXPECT_LT(at("QueryWindow"), at("ResultsWindow"));
    EXPECT_GT(at("FilterWindowSetup"), at("TransferProgressWindow"));
    EXPECT_LT(at("FilterWindowSetup"), at("UploadSettingsWindow"));
    // ASSERT, not EXPECT, since the lines below use these pointers.
    ASSERT_NE(windows.QueryWindow, nullptr);
    ASSERT_NE(windows.FilterWindowSetup, nullptr);
    EXPECT_EQ(editor().FilterWindowSetup, windows.FilterWindowSetup);
    EXPECT_EQ(editor().parentWidget(), windows.Form1);
    EXPECT_FALSE(editor().isVisible());
    // The widget's own sorting has to stay off: rows must follow the definitions index by index,
    // and Qt would order them by its own rule.
    EXPECT_FALSE(form().AllQueriesLB->isSortingEnabled());
}

TEST_F(QueryListWindowTest, NewQueriesAreListedInNameOrderRowByDefinition)
{
    press(form().BitBtn4, named("gamma"));
    press(form().BitBtn4, named("_under"));
    // Row 0 is "gamma" at this point, as "_under" sorts after it. The two names added next go in
    // front and push it to row 2.
    form().AllQueriesLB->setCurrentRow(0);
    press(form().BitBtn4, named("Beta"));
    press(form().BitBtn4, named("alpha"));
    // Case is ignored and the underscore comes after the letters, as when upper-cased names are
    // compared. Plain byte order would give Beta, _under, alpha, gamma.
    EXPECT_EQ(defined(), (std::vector<std::string>{"alpha", "Beta", "gamma", "_under"}));
    EXPECT_EQ(shown(), defined());
    // The selection stays on the item it was on.
    ASSERT_NE(form().AllQueriesLB->currentItem(), nullptr);
    EXPECT_EQ(form().AllQueriesLB->currentItem()->text(), "gamma");
    EXPECT_TRUE(form().AllQueriesEdit->isEnabled());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(QueryListWindowTest, NewWithAListedNameIsRefusedUntilChanged)
{
    press(form().BitBtn4, named("Top"));
    press(form().BitBtn4, [](TQueryWindow &w) {
        w.NameEdit->setText("TOP");
        w.FirstBreakDownCB->setCurrentIndex(2);
        w.OKButton->click();
        // "TOP" collides with "Top" because case does not count. The refusal leaves the editor
        // open, so the name can be corrected in the same visit, and only one message is recorded.
        EXPECT_TRUE(w.isVisible());
        w.NameEdit->setText("Top two");
        w.OKButton->click();
    });
    EXPECT_EQ(messages.texts, std::vector<std::string>{std::string(kDuplicateNameMessage)});
    EXPECT_EQ(shown(), (std::vector<std::string>{"Top", "Top two"}));
}

TEST_F(QueryListWindowTest, SelectionByKeyboardEnablesTheButtons)
{
    press(form().BitBtn4, named("a"));
    press(form().BitBtn4, named("b"));
    // Adding queries selects none of them, so the buttons that need a selection are still
    // disabled.
    EXPECT_FALSE(form().AllQueriesEdit->isEnabled());
    form().AllQueriesLB->setFocus();
    // Changes the current row without a mouse event, so the buttons must react to the selection
    // itself and not to a click.
    form().AllQueriesLB->setCurrentRow(1);
    EXPECT_TRUE(form().AllQueriesEdit->isEnabled());
    EXPECT_TRUE(form().AllQueriesDelete->isEnabled());
    EXPECT_TRUE(form().AllQueriesRunQuery->isEnabled());
    EXPECT_FALSE(form().AddQueryToReport->isEnabled());   // no report selected
    EXPECT_EQ(form().AllQueries.selected(), 1);
}

TEST_F(QueryListWindowTest, EditRenameMovesTheItemAndADoubleClickOnEmptySpaceEdits)
{
    press(form().BitBtn4, named("b"));
    press(form().BitBtn4, named("c"));
    press(form().BitBtn4, named("d"));
    form().AllQueriesLB->setCurrentRow(1);
    bool opened = false;
    // Same pattern as press(), written out because a double-click, not a button, opens the editor.
    // The selected row decides what is edited: "c" in row 1, although the click hits no item.
    QTimer::singleShot(0, &editor(), [&] {
        opened = editor().isVisible();
        EXPECT_EQ(editor().NameEdit->text(), "c");
        editor().NameEdit->setText("a");
        editor().OKButton->click();
    });
    doubleClickEmptySpace();
    EXPECT_TRUE(opened);
    EXPECT_EQ(shown(), (std::vector<std::string>{"a", "b", "d"}));
    // Renamed to "a", the item sorts before "b" and moves from row 1 to row 0, and the selection
    // goes with it.
    EXPECT_EQ(form().AllQueriesLB->currentRow(), 0);
    EXPECT_TRUE(form().SkipQueryNameCheck);
}

TEST_F(QueryListWindowTest, EditCancelledChangesNothing)
{
    press(form().BitBtn4, named("b"));
    form().AllQueriesLB->setCurrentRow(0);
    press(form().AllQueriesEdit, [](TQueryWindow &w) {
        w.NameEdit->setText("z");
        // Cancel drops the typed "z"; the list changes only through OK.
        w.CancelButton->click();
    });
    EXPECT_EQ(shown(), std::vector<std::string>{"b"});
}

TEST_F(QueryListWindowTest, DeleteSelectsTheNewLastItemThenEmptiesTheList)
{
    press(form().BitBtn4, named("a"));
    press(form().BitBtn4, named("b"));
    form().AllQueriesLB->setCurrentRow(1);
    form().AllQueriesDelete->click();
    EXPECT_EQ(shown(), std::vector<std::string>{"a"});
    // Deleting row 1 leaves one item, which becomes current. The buttons stay enabled, so the next
    // Delete needs no new selection.
    EXPECT_EQ(form().AllQueriesLB->currentRow(), 0);
    EXPECT_TRUE(form().AllQueriesDelete->isEnabled());
    form().AllQueriesDelete->click();
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(form().AllQueriesEdit->isEnabled());
    EXPECT_FALSE(form().AllQueriesDelete->isEnabled());
    EXPECT_FALSE(form().AllQueriesRunQuery->isEnabled());
    // A double-click on the empty list opens nothing.
    doubleClickEmptySpace();
    // No callback is queued to close an editor this time, so the double-click returning at all
    // already shows that none was waiting for the user.
    EXPECT_FALSE(editor().isVisible());
}

TEST_F(QueryListWindowTest, AConversionFailureAfterOKIsReportedAndAddsNothing)
{
    press(form().BitBtn4, [](TQueryWindow &w) {
        w.NameEdit->setText("q");
        w.FirstBreakDownCB->setCurrentIndex(1);
        // Larger than 2147483647, the highest 32-bit signed integer, so the text is all digits and
        // still fails to convert.
        w.FirstBreakDownMaxTableEdit->setText("99999999999");
        w.OKButton->click();
    });
    // The editor has closed by now, since press() returned, yet no query was added; the failure is
    // recorded under errors, unlike the duplicate name, which goes to texts.
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(messages.errors, std::vector<std::string>{"'99999999999' is not a valid integer value"});
}

} // namespace
} // namespace vantrel
