/*
 * Drives the query editor and its filter editor with key and mouse events and button clicks, then
 * compares the boxes, the recorded messages and the values read back. A TQueryRecord goes through
 * loadForEdit into QueryEditorValues, setValues puts these in the controls, values reads them out
 * and CopyWindowToQuery makes a record again. Tests of closing call open first, which fills in
 * values that pass the checks and turns checking on. Where a call blocks in a modal window, a zero
 * timer is queued before it to act inside its loop.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <cmath>

#include "analysis/QueriesFile.h"
#include "analysis/ui/FilterWindowSetup.h"
#include "analysis/ui/QueryWindow.h"
#include "analysis/ui/DateDropDown.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// What a keyboard and a mouse send: press and release, through the application, so that event
// filters and the passing of ignored keys to the parent take part.
QString keyText(int key, Qt::KeyboardModifiers modifiers)
{
    // Control with a letter carries the matching control character as text: Ctrl+C gives 3 and
    // Ctrl+V gives 22. With another key the text is empty.
    if (modifiers & Qt::ControlModifier)
        return key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key - Qt::Key_A + 1)) : QString();
    switch (key) {
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Escape: return QString(QChar(27));
    default: return QString();
    }
}

void keyClick(QWidget *w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString text = QString())
{
    // Empty text means the caller named only a key, so the text is derived from it. keyClicks
    // passes the character itself, which is kept.
    if (text.isEmpty())
        text = keyText(key, modifiers);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

void keyClicks(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        // A letter gets the same key code in either case, so 'a' and 'A' both give Key_A and only
        // the text tells them apart. The limit of 128 comes first because isDigit and isLetter
        // also accept characters far outside ASCII, for which the subtraction would give a
        // meaningless code. Others, such as '-' or 'é', go as Key_unknown and count by their text
        // alone.
        const int key = c.isDigit() && c.unicode() < 128 ? Qt::Key_0 + (c.unicode() - '0')
                        : c.unicode() < 128 && c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                                            : Qt::Key_unknown;
        keyClick(w, key, Qt::NoModifier, QString(c));
    }
}

void mouseClick(QWidget *w)
{
    // The middle of the widget, in its own coordinates; mapToGlobal gives the screen position the
    // event also needs.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // The release names the left button as the one that changed but has no button still held,
    // unlike the press.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Member order matters here. The window takes the list and the skip flag, so both are declared
// before it and outlive it. The filter editor is built on the window and declared after it, so it
// is destroyed first.
class QueryWindowTest : public testing::Test {
protected:
    QueryWindowTest()
    {
        // Without this link the window would not use the filter editor of the fixture, whose boxes
        // the tests set directly.
        window.FilterWindowSetup = &filter;
        TQueryRecord r;
        // One name is already taken, for the duplicate check to find.
        r.Name = "Listed";
        listed.add(std::make_unique<TQueryObject>(r));
    }
    // Runs before the members are destroyed, so the window does not hold a pointer to a filter
    // editor that has already gone.
    ~QueryWindowTest() override { window.FilterWindowSetup = nullptr; }

    // Opens the editor as New does, with a name and a break-down, not modally.
    void open(const char *name = "Fresh")
    {
        QueryEditorValues v = window.values();
        // A fixed day in place of today makes the dates in the boxes predictable: 3 February 2001
        // in both.
        prepareForNew(v, QDate(2001, 2, 3));
        v.name = QString::fromLatin1(name);
        // Row 0 of the break-down box is blank, so 1 is the first row that satisfies the check for
        // a field.
        v.firstBreakDown = 1;
        window.setValues(v);
        // Needed on a second opening too, because Cancel leaves the checks switched off.
        window.setValidate(true);
        window.show();
        QApplication::processEvents();
    }

    test::RecordedMessages messages;
    QueryList listed;
    bool skip = false;
    TQueryWindow window{listed, skip};
    TFilterWindowSetup filter{&window};
};

// Looks at both windows as constructed, before setValues has touched a control. The fixture must
// therefore not call open in its constructor.
TEST_F(QueryWindowTest, DesignValues)
{
    EXPECT_EQ(window.windowTitle(), "Query Editor");
    EXPECT_EQ(window.size(), QSize(379, 426));
    EXPECT_EQ(window.windowModality(), Qt::WindowModal);
    ASSERT_EQ(window.PageControl1->count(), 3);
    EXPECT_EQ(window.PageControl1->tabText(0), "Query Information");
    EXPECT_EQ(window.PageControl1->tabText(1), "Output/Graph Specifications");
    EXPECT_EQ(window.PageControl1->tabText(2), "Filters");
    ASSERT_EQ(window.FirstBreakDownCB->count(), 16);
    EXPECT_EQ(window.FirstBreakDownCB->itemText(0), "");
    EXPECT_EQ(window.FirstBreakDownCB->itemText(15), "Code");
    EXPECT_EQ(window.SecondBreakDownCB->count(), 16);
    // Index -1 means no row is chosen at all, which differs from row 0, the blank row of the 16.
    EXPECT_EQ(window.FirstBreakDownCB->currentIndex(), -1);
    EXPECT_EQ(window.countTypeCB->count(), 2);
    EXPECT_EQ(window.countTypeCB->currentIndex(), -1);
    EXPECT_EQ(window.FirstBreakDownMaxGraphEdit->text(), "50");
    EXPECT_EQ(window.SecondBreakDownMaxTableEdit->text(), "20");
    EXPECT_EQ(window.LinkedWidthEdit->text(), "500");
    EXPECT_TRUE(window.FirstCountCB->isChecked());
    EXPECT_TRUE(window.SecondCountCB->isChecked());
    EXPECT_TRUE(window.FirstOnlyTableTopCB->isChecked());
    EXPECT_FALSE(window.FirstOnlyGraphTopCB->isChecked());
    EXPECT_TRUE(window.LineGraphCB->isChecked());
    for (QRadioButton *r : {window.VerticalCB, window.HorizontalCB, window.StandardCB, window.StackedCB,
                            window.PercentageStackedCB})
        EXPECT_FALSE(r->isChecked()) << r->objectName().toStdString();
    EXPECT_EQ(window.PercentageStackedCB->text(), "% Stacked ");
    EXPECT_TRUE(window.ThreeDLookCB->isChecked());
    EXPECT_FALSE(window.LargeGraphCB->isChecked());
    EXPECT_TRUE(window.AllDateTypeCB->isChecked());
    EXPECT_EQ(window.CustomDateTypeCB->text(), "");
    EXPECT_EQ(window.FilterStringEdit->text(), "Filter Off");
    EXPECT_EQ(window.Button1->text(), "Edit Filter...");
    EXPECT_EQ(window.DocsButton->text(), "&Help");
    EXPECT_TRUE(window.OKButton->isDefault());
    EXPECT_TRUE(window.Validate);

    EXPECT_EQ(filter.windowTitle(), "Filter Editor");
    EXPECT_EQ(filter.size(), QSize(522, 311));
    ASSERT_EQ(filter.FieldCombo4->count(), 15);
    EXPECT_EQ(filter.FieldCombo4->itemText(0), "Domain");
    EXPECT_EQ(filter.FieldCombo4->itemText(14), "DomExt");
    ASSERT_EQ(filter.OperatorCombo1->count(), 8);
    EXPECT_EQ(filter.OperatorCombo1->itemText(7), "<=");
    EXPECT_EQ(filter.Conjunction3->itemText(1), "OR");
    EXPECT_EQ(filter.FieldCombo2->currentIndex(), -1);
    EXPECT_FALSE(filter.FieldFilterCheckBox1->isChecked());
    // Row 4 has a field box but no conjunction. The search by object name can show this, where
    // naming an absent member would not compile.
    EXPECT_EQ(filter.findChildren<QComboBox *>(QStringLiteral("Conjunction4")).size(), 0);
}

TEST_F(QueryWindowTest, EveryControlHasAnAccessibleName)
{
    for (QWidget *root : {static_cast<QWidget *>(&window), static_cast<QWidget *>(&filter)})
        for (QWidget *w : root->findChildren<QWidget *>()) {
            if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w))
                continue;
            // Climbs from the widget itself through its parents, so the calendar and whatever is
            // nested inside it at any depth both count.
            const auto insideCalendar = [](QWidget *x) {
                for (; x; x = x->parentWidget())
                    if (qobject_cast<QCalendarWidget *>(x))
                        return true;
                return false;
            };
            if (w->objectName().startsWith(QLatin1String("qt_")) || insideCalendar(w))
                continue;   // parts of Qt's own composite controls
            const QAbstractButton *b = qobject_cast<QAbstractButton *>(w);
            // A button may rely on its visible text, but a line edit or combo box needs an
            // accessible name of its own. On failure the class names of the control and its parent
            // are printed, since a control without a name may have no object name either.
            EXPECT_FALSE(w->accessibleName().isEmpty() && (!b || b->text().isEmpty()))
                << w->metaObject()->className() << " in " << w->parentWidget()->metaObject()->className();
        }
}

TEST_F(QueryWindowTest, NumberBoxesTakeDigitsAndBackspaceOnly)
{
    open();
    for (QLineEdit *box : window.numberBoxes()) {
        box->clear();
        // Of the six characters only '1' and '2' get in. Backspace then has to pass the same
        // filter and leaves "1".
        keyClicks(box, QStringLiteral("1a-. 2"));
        EXPECT_EQ(box->text(), "12") << box->objectName().toStdString();
        keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), "1");
    }
}

// The digit filter works on typed keys, so a paste can still bring in other characters. The
// conversion to a number at closing is what catches them, and its failure keeps the window open.
TEST_F(QueryWindowTest, APasteOfOtherCharactersGivesTheConversionMessageAtClose)
{
    open();
    QApplication::clipboard()->setText(QStringLiteral("4x"));
    window.WidthEdit->clear();
    keyClick(window.WidthEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window.WidthEdit->text(), "4x");
    window.WidthEdit->selectAll();
    // With all the text selected, a Ctrl+C taken for typing would replace it. The message below
    // still quotes '4x', so the text was left alone.
    keyClick(window.WidthEdit, Qt::Key_C, Qt::ControlModifier);
    window.OKButton->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_THAT(messages.errors, testing::ElementsAre("'4x' is not a valid integer value"));
}

TEST_F(QueryWindowTest, TheNameBoxRefusesWhatANameCannotHold)
{
    open("");
    // The euro sign is U+20AC and does not fit in one byte, while é is U+00E9 and does. Refusing
    // one character must not stop those after it, hence the é comes last.
    keyClicks(window.NameEdit, QString::fromUtf8("Caf€é"));
    EXPECT_EQ(window.NameEdit->text(), QString::fromUtf8("Café"));
}

struct CloseCase {
    const char *name;
    // Applied after open has filled in valid values; null leaves them as they are.
    std::function<void(TQueryWindow &)> change;
    std::function<void(TQueryWindow &)> close;
    bool staysOpen;
    // The complete list of messages in the order shown, so an empty one demands that nothing was
    // shown.
    std::vector<std::string> messages;
};

class QueryWindowCloses : public QueryWindowTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(QueryWindowCloses, RunTheChecksAsTheyShould)
{
    open();
    // Calling an empty std::function throws std::bad_function_call, so the cases with nullptr have
    // to be skipped here.
    if (GetParam().change)
        GetParam().change(window);
    GetParam().close(window);
    EXPECT_EQ(window.isVisible(), GetParam().staysOpen);
    EXPECT_EQ(messages.texts, GetParam().messages);
}

const auto kOK = [](TQueryWindow &w) { w.OKButton->click(); };
const auto kCloseBox = [](TQueryWindow &w) { w.close(); };
const auto kNoName = [](TQueryWindow &w) { w.NameEdit->clear(); };

// OK, Enter and the close box run the checks, while Cancel and Esc leave without them even when
// the name is empty. A missing name and a missing field are both reported in a single attempt.
// "LISTED" clashes with the fixture's "Listed" because names are compared without regard to case.
const CloseCase kCloseCases[] = {
    {"OKPasses", nullptr, kOK, false, {}},
    {"EnterPasses", nullptr, [](TQueryWindow &w) { keyClick(w.NameEdit, Qt::Key_Return); }, false, {}},
    {"OKWithoutNameOrField",
     [](TQueryWindow &w) { kNoName(w); w.FirstBreakDownCB->setCurrentIndex(0); }, kOK, true,
     {std::string(kNoNameMessage), std::string(kNoFieldMessage)}},
    {"LinkedHeight1501", [](TQueryWindow &w) { w.LinkedHeightEdit->setText("1501"); }, kOK, true,
     {std::string(kGraphSizeMessage)}},
    {"DuplicateInOtherCase", [](TQueryWindow &w) { w.NameEdit->setText("LISTED"); }, kOK, true,
     {std::string(kDuplicateNameMessage)}},
    {"CancelWithoutName", kNoName, [](TQueryWindow &w) { w.CancelButton->click(); }, false, {}},
    {"EscWithoutName", kNoName, [](TQueryWindow &w) { keyClick(&w, Qt::Key_Escape); }, false, {}},
    {"CloseBoxWithoutName", kNoName, kCloseBox, true, {std::string(kNoNameMessage)}},
    {"CloseBoxPasses", nullptr, kCloseBox, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Editor, QueryWindowCloses, testing::ValuesIn(kCloseCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An emptied number box counts as 0 and does not block closing, unlike one holding text such as
// "4x". The box is also rewritten to show the value taken.
TEST_F(QueryWindowTest, OKWithAnEmptiedWidthShowsZero)
{
    open();
    window.WidthEdit->clear();
    window.OKButton->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.WidthEdit->text(), "0");
}

TEST_F(QueryWindowTest, AfterCancelTheNextOpeningChecksAgain)
{
    open();
    window.NameEdit->clear();
    window.CancelButton->click();
    // Cancel sets the caller's flag, which the window was given at construction, as well as
    // turning its own checks off.
    EXPECT_TRUE(skip);
    EXPECT_FALSE(window.Validate);
    // The empty name would pass unnoticed if the state left by Cancel survived into this opening.
    open("");
    window.OKButton->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(messages.texts, std::vector<std::string>{std::string(kNoNameMessage)});
}

TEST_F(QueryWindowTest, ModalOKAndCancelResults)
{
    open();
    // open shows the window without blocking, so it is hidden again before runModal shows it in
    // its own way.
    window.hide();
    // Queued before runModal blocks and run by its event loop. Without it the call would not
    // return.
    QTimer::singleShot(0, &window, [this] { window.OKButton->click(); });
    EXPECT_TRUE(window.runModal());
    QTimer::singleShot(0, &window, [this] { window.CancelButton->click(); });
    EXPECT_FALSE(window.runModal());
}

TEST_F(QueryWindowTest, EditFilterSetsTheLabelWhateverWayTheFilterEditorCloses)
{
    open();
    // Runs while the click on Button1 below is blocked in the filter editor, which must be closed
    // from inside the lambda.
    QTimer::singleShot(0, &filter, [this] {
        filter.FieldFilterCheckBox3->setChecked(true);
        filter.close();
    });
    window.Button1->click();
    EXPECT_EQ(window.FilterStringEdit->text(), "Filter On");
    EXPECT_TRUE(filter.FieldFilterCheckBox3->isChecked());
    // The arrays count from 0, so check box 3 is entry 2.
    EXPECT_TRUE(window.values().filter.on[2]);
    QTimer::singleShot(0, &filter, [this] {
        filter.FieldFilterCheckBox3->setChecked(false);
        // Escape does not discard the change: the box unchecked just before still turns the label
        // to "Filter Off".
        keyClick(&filter, Qt::Key_Escape);
    });
    window.Button1->click();
    EXPECT_EQ(window.FilterStringEdit->text(), "Filter Off");
}

TEST_F(QueryWindowTest, AClickIntoTheToDateShowsTheDesignedDate)
{
    open();
    // Brings the page with the date boxes to the front, so that the click goes to a box that is on
    // show.
    window.PageControl1->setCurrentWidget(window.Filters);
    window.KSDropDown2->setText("01/02/03");
    mouseClick(window.KSDropDown2->lineEdit());
    // The message gives 14 October 1996 whatever the box holds, here 01/02/03. The expected text
    // is built with the system locale, so the test does not depend on the date format of the
    // machine.
    EXPECT_EQ(messages.texts, std::vector<std::string>{
                                  QLocale::system().toString(QDate(1996, 10, 14), QLocale::ShortFormat).toStdString()});
}

TEST_F(QueryWindowTest, HelpOpensTheQueriesPage)
{
    std::vector<std::string> opened;
    // Replaced before the click, so the request for the page is recorded instead of opening
    // anything.
    window.openHelp = [&](const std::string &page) { opened.push_back(page); };
    open();
    window.DocsButton->click();
    EXPECT_EQ(opened, std::vector<std::string>{"Queries.htm"});
    EXPECT_TRUE(window.isVisible());
}

TEST_F(QueryWindowTest, ARadioGroupCanShowNoChoiceAndStillChoosesOne)
{
    QueryEditorValues v = window.values();
    v.orientation = 1;
    v.graphType = 2;
    window.setValues(v);
    EXPECT_TRUE(window.HorizontalCB->isChecked());
    // Qt does not let the last checked button of an exclusive group be unchecked in the ordinary
    // way, so showing -1 needs special handling in setValues. The graph type stays 2 in the same
    // values and its button has to stay checked.
    v.orientation = -1;
    window.setValues(v);
    EXPECT_FALSE(window.HorizontalCB->isChecked());
    EXPECT_FALSE(window.VerticalCB->isChecked());
    EXPECT_TRUE(window.PieGraphCB->isChecked());
    // Clicking both in turn shows that the group is exclusive again after having shown no choice.
    window.VerticalCB->click();
    window.HorizontalCB->click();
    EXPECT_FALSE(window.VerticalCB->isChecked());
    EXPECT_EQ(window.values().orientation, 1);
}

TEST_F(QueryWindowTest, AnUntouchedDateBoxKeepsADateItCannotShow)
{
    TQueryRecord r;
    // Not a number is no calendar day, so the box can only show its empty mask. The original value
    // has to be kept beside the text to survive the round trip.
    r.FromDate = std::nan("");
    r.ToDate = 0;
    QueryEditorValues v = window.values();
    loadForEdit(r, v);
    window.setValues(v);
    EXPECT_EQ(window.KSDropDown1->text(), "__/__/__");
    TQueryRecord back = CopyWindowToQuery(window.values(), TQueryRecord{});
    // NaN is unequal even to itself, so a plain comparison could not pass.
    EXPECT_TRUE(std::isnan(back.FromDate));
    EXPECT_EQ(back.ToDate, 0);
    open();   // New puts today in both
    window.KSDropDown1->lineEdit()->setFocus();
    // Month, day, two-digit year: this reads as 4 July 1976. Only this box changes, and the other
    // must still return the 3 February 2001 that open put there.
    window.KSDropDown1->setText("07/04/76");
    back = CopyWindowToQuery(window.values(), TQueryRecord{});
    EXPECT_EQ(back.FromDate, dateBoxValue(QDate(1976, 7, 4)));
    EXPECT_EQ(back.ToDate, dateBoxValue(QDate(2001, 2, 3)));
}

TEST_F(QueryWindowTest, ATypedDateReplacesTheKeptOne)
{
    TQueryRecord r;
    // Far outside the calendar, so this too is a date the box keeps without showing.
    r.FromDate = 1e300;
    QueryEditorValues v = window.values();
    loadForEdit(r, v);
    window.setValues(v);
    window.KSDropDown1->lineEdit()->setFocus();
    // The typing has to start at the first place of the mask. The six digits then step over the
    // slashes and give 12/31/99, read as 1999.
    window.KSDropDown1->lineEdit()->home(false);
    keyClicks(window.KSDropDown1->lineEdit(), QStringLiteral("123199"));
    EXPECT_EQ(CopyWindowToQuery(window.values(), TQueryRecord{}).FromDate, dateBoxValue(QDate(1999, 12, 31)));
}

} // namespace
} // namespace vantrel
