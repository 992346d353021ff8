/*
 * Builds the Query Editor dialog in code and moves a query between its widgets and a
 * QueryEditorValues. setValues() fills the controls, the user edits them, and values() reads them
 * back as raw texts, indexes and button ids without judging them. The judging comes on closing:
 * accept() and reject() both lead to done(), which calls FormClose() to run closeTimeChecks() and
 * closes the dialog only when nothing is refused. Cancel and Esc set two flags before rejecting,
 * and the same checks receive them. The filter criteria live in FilterWindowSetup when there is
 * one, and in filterValues_ otherwise.
 */
#include "analysis/ui/QueryWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include "analysis/ui/FilterWindowSetup.h"
#include "analysis/ui/QueryWindowControls.h"
#include "base/Guard.h"
#include "base/Messages.h"
#include "base/Text.h"
#include "analysis/ui/DateDropDown.h"
#include "base/ui/WindowPlacement.h"

namespace vantrel {

using editor::labelFor;
using editor::named;

namespace {

// The name box takes only what a stored name can hold; a character beyond it is refused as typed or
// pasted.
class StoredNameValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override { return fitsStoredName(input) ? Acceptable : Invalid; }
};

// The filter object is the dialog, whose eventFilter() checks typed keys only for the boxes that
// numberBoxes() lists. A new box made here needs an entry there too, or its keys pass unchecked.
// Pasted text gets past the key filter and is looked at when the dialog closes.
QLineEdit *numberBox(QWidget *parent, const char *name, QObject *filter)
{
    auto *box = named(new QLineEdit(parent), name);
    box->setFixedWidth(44);
    box->installEventFilter(filter);
    return box;
}

// The id is the number values() reads with checkedId() and setValues() hands to editor::choose(),
// so it is part of the query's values and not just a position. Renumbering a button changes what
// an existing value selects.
QRadioButton *radio(QWidget *parent, const char *name, const char *caption, QButtonGroup *group, int id)
{
    auto *button = named(new QRadioButton(QString::fromLatin1(caption), parent), name);
    group->addButton(button, id);
    return button;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption)
{
    return named(new QCheckBox(QString::fromLatin1(caption), parent), name);
}

QGroupBox *groupBox(QWidget *parent, const char *name, const char *caption)
{
    return named(new QGroupBox(QString::fromLatin1(caption), parent), name);
}

} // namespace

TQueryWindow::TQueryWindow(const QueryList &listed, bool &skipQueryNameCheck, QWidget *parent)
    : QDialog(parent), listed_(listed), skipQueryNameCheck_(skipQueryNameCheck)
{
    setObjectName(QStringLiteral("QueryWindow"));
    setWindowTitle(QStringLiteral("Query Editor"));
    // Modal to the main window only, so that the documentation window its Help button shows stays usable.
    setWindowModality(Qt::WindowModal);
    useProgramFont(this);
    setFixedSize(379, 426);

    NameEdit = named(new QLineEdit(this), "NameEdit");
    NameEdit->setValidator(new StoredNameValidator(NameEdit));
    NameLabel = labelFor(this, "Query Name:", NameEdit);
    DocsButton = named(new QPushButton(QStringLiteral("&Help"), this), "DocsButton");
    // A push button in a dialog is auto-default and answers Enter itself while it has the focus.
    // With that off, Enter on Help goes on to the default button, OK. Cancel and Button1 are set
    // the same way.
    DocsButton->setAutoDefault(false);

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // The pages start without a parent; addTab() gives them to the tab widget, which then owns
    // them and deletes them with the dialog.
    TabSheet1 = named(new QWidget, "TabSheet1");
    TabSheet2 = named(new QWidget, "TabSheet2");
    Filters = named(new QWidget, "Filters");
    PageControl1->addTab(TabSheet1, QStringLiteral("Query Information"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Output/Graph Specifications"));
    PageControl1->addTab(Filters, QStringLiteral("Filters"));

    OKButton = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    OKButton->setDefault(true);
    CancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
    CancelButton->setAutoDefault(false);

    // The builders create the controls and fill the member pointers, so they have to run before
    // the tab order list and the connections below read those pointers. They also have to follow
    // the creation of the three pages, which they use as parents.
    buildInformationPage();
    buildOutputPage();
    buildFiltersPage();

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(NameLabel);
    top->addWidget(NameEdit, 1);
    top->addWidget(DocsButton);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    // Top to bottom: the name, Help, the pages with their controls in reading order, OK, Cancel.
    QWidget *order[] = {NameEdit, DocsButton, PageControl1,
                        FirstBreakDownCB, FirstOnlyGraphTopCB, FirstBreakDownMaxGraphEdit, FirstOnlyTableTopCB,
                        FirstBreakDownMaxTableEdit, FirstAlphabetCB, FirstCountCB,
                        SecondBreakDownCB, SecondOnlyGraphTopCB, SecondBreakDownMaxGraphEdit, SecondOnlyTableTopCB,
                        SecondBreakDownMaxTableEdit, SecondAlphabetCB, SecondCountCB, countTypeCB,
                        OutputTableCB, OutputGraphCB, HeightEdit, WidthEdit, LargeGraphCB, LinkedHeightEdit,
                        LinkedWidthEdit, LineGraphCB, BarGraphCB, PieGraphCB, VerticalCB, HorizontalCB,
                        StandardCB, StackedCB, PercentageStackedCB, ThreeDLookCB,
                        AllDateTypeCB, LastMonthTypeCB, LastWeekTypeCB, LastDayTypeCB, CustomDateTypeCB,
                        KSDropDown1, KSDropDown2, Button1, OKButton, CancelButton};
    // The links are made front to back because each call places the second widget right after the
    // first, and a later call could break a link made out of turn. Here i = 1 puts DocsButton
    // after NameEdit, then i = 2 puts PageControl1 after DocsButton, and so on to CancelButton.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // accept() does not close the dialog by itself: it calls done(), where FormClose() can still
    // refuse and leave the window open for correction.
    connect(OKButton, &QPushButton::clicked, this, guardedSlot([this] { accept(); }));
    // The order matters: CancelButtonClick() sets the flags that FormClose() passes to the checks,
    // and reject() runs those checks. The other way round, they would run as for an ordinary
    // close.
    connect(CancelButton, &QPushButton::clicked, this, guardedSlot([this] {
                CancelButtonClick();
                reject();
            }));
    connect(DocsButton, &QPushButton::clicked, this, guardedSlot([this] { DocsButtonClick(); }));
    connect(Button1, &QPushButton::clicked, this, guardedSlot([this] { Button1Click(); }));
    KSDropDown2->lineEdit()->installEventFilter(this);
    // A loaded date travels with its box as a number beside the text. Once the user changes the
    // text, that number no longer belongs to it and is dropped, so values() then delivers the text
    // alone. Typing the old text again does not bring the number back. Changes made by
    // setDateBox() are recognised by settingDates_ and leave it alone.
    connect(KSDropDown1, &TKSDropDown::textChanged, this, guardedSlot([this] {
                if (!settingDates_)
                    fromLoaded_.reset();
            }));
    connect(KSDropDown2, &TKSDropDown::textChanged, this, guardedSlot([this] {
                if (!settingDates_)
                    toLoaded_.reset();
            }));

    // TQueryWindow.FormCreate
    Validate = true;
}

// The X-axis and the further break-down offer the same choices, so one lambda builds both groups.
// It fills the member pointers through reference parameters, which is why each call lists the
// object names first and then the members to set.
void TQueryWindow::buildInformationPage()
{
    QWidget *page = TabSheet1;
    const auto limits = [&](QGroupBox *group, const char *byLabel, const char *byName, const char *graphTopName,
                            const char *graphEditName, const char *tableTopName, const char *tableEditName,
                            const char *alphabetName, const char *countName, QComboBox *&by, QCheckBox *&graphTop,
                            QLineEdit *&graphEdit, QCheckBox *&tableTop, QLineEdit *&tableEdit,
                            QRadioButton *&alphabet, QRadioButton *&count, QButtonGroup *&sort) {
        // Both groups show the plain word "entries" beside their boxes, so the group title goes
        // into the accessible names to tell them apart, as in "X-Axis graph entries".
        const QString axis = group->title();
        by = editor::pickList(group, byName, kBreakDownItems);
        by->setFixedWidth(110);
        graphTop = checkBox(group, graphTopName, "Only Graph Top");
        graphEdit = numberBox(group, graphEditName, this);
        graphEdit->setText(QStringLiteral("50"));
        graphEdit->setAccessibleName(axis + QStringLiteral(" graph entries"));
        tableTop = checkBox(group, tableTopName, "Only Tabulate Top");
        tableTop->setChecked(true);
        tableEdit = numberBox(group, tableEditName, this);
        tableEdit->setText(QStringLiteral("20"));
        tableEdit->setAccessibleName(axis + QStringLiteral(" table entries"));
        // The ids are 0 for Alphabet and 1 for Count. Count starts checked, so values() reports a
        // sort of 1 until setValues() or the user chooses otherwise.
        sort = new QButtonGroup(group);
        alphabet = radio(group, alphabetName, "Alphabet", sort, 0);
        count = radio(group, countName, "Count", sort, 1);
        count->setChecked(true);
        // Adding the radios to this layout makes sortBox their parent in place of the group box.
        // Their exclusive choice is unaffected, since it comes from the QButtonGroup and not from
        // a shared parent.
        auto *sortBox = new QWidget(group);
        auto *sortLine = new QHBoxLayout(sortBox);
        sortLine->setContentsMargins(0, 0, 0, 0);
        sortLine->addWidget(alphabet);
        sortLine->addWidget(count);
        sortBox->setAccessibleName(QStringLiteral("Sort By:"));

        auto *grid = new QGridLayout(group);
        grid->setContentsMargins(8, 6, 8, 6);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(4);
        grid->addWidget(labelFor(group, byLabel, by), 0, 0);
        grid->addWidget(by, 0, 1, 1, 3, Qt::AlignLeft);
        grid->addWidget(graphTop, 1, 0, 1, 2);
        grid->addWidget(graphEdit, 1, 2);
        grid->addWidget(labelFor(group, "entries", graphEdit), 1, 3);
        grid->addWidget(tableTop, 2, 0, 1, 2);
        grid->addWidget(tableEdit, 2, 2);
        grid->addWidget(labelFor(group, "entries", tableEdit), 2, 3);
        auto *sortLabel = new QLabel(QStringLiteral("Sort By:"), group);
        sortLabel->setBuddy(alphabet);
        grid->addWidget(sortLabel, 3, 0);
        grid->addWidget(sortBox, 3, 1, 1, 3, Qt::AlignLeft);
        grid->setColumnStretch(4, 1);
    };

    FirstGroup = groupBox(page, "FirstGroup", "X-Axis");
    // The names are all const char * and many of the members share a type, so the compiler does
    // not notice two swapped arguments. The names and the members must both follow the lambda's
    // parameter order, or a box ends up under another's name or in another's place.
    limits(FirstGroup, "By", "FirstBreakDownCB", "FirstOnlyGraphTopCB", "FirstBreakDownMaxGraphEdit",
           "FirstOnlyTableTopCB", "FirstBreakDownMaxTableEdit", "FirstAlphabetCB", "FirstCountCB", FirstBreakDownCB,
           FirstOnlyGraphTopCB, FirstBreakDownMaxGraphEdit, FirstOnlyTableTopCB, FirstBreakDownMaxTableEdit,
           FirstAlphabetCB, FirstCountCB, firstSort_);
    SecondGroup = groupBox(page, "SecondGroup", "Further Data Break-Down:");
    limits(SecondGroup, "By:", "SecondBreakDownCB", "SecondOnlyGraphTopCB", "SecondBreakDownMaxGraphEdit",
           "SecondOnlyTableTopCB", "SecondBreakDownMaxTableEdit", "SecondAlphabetCB", "SecondCountCB",
           SecondBreakDownCB, SecondOnlyGraphTopCB, SecondBreakDownMaxGraphEdit, SecondOnlyTableTopCB,
           SecondBreakDownMaxTableEdit, SecondAlphabetCB, SecondCountCB, secondSort_);

    CountGroup = groupBox(page, "CountGroup", "Y-Axis");
    countTypeCB = editor::pickList(CountGroup, "countTypeCB", kCountTypeItems);
    countTypeCB->setFixedWidth(110);
    auto *count = new QHBoxLayout(CountGroup);
    count->setContentsMargins(8, 6, 8, 6);
    count->addWidget(labelFor(CountGroup, "Count", countTypeCB));
    count->addWidget(countTypeCB);
    count->addStretch(1);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(FirstGroup);
    layout->addWidget(SecondGroup);
    layout->addWidget(CountGroup);
    layout->addStretch(1);
}

// Lays out the table and graph switches, the two pairs of graph sizes and the graph style. The
// starting values set here last only until setValues() replaces them.
void TQueryWindow::buildOutputPage()
{
    QWidget *page = TabSheet2;
    OutputGroup = groupBox(page, "OutputGroup", "Output:");
    OutputTableCB = checkBox(OutputGroup, "OutputTableCB", "Output Data Table");
    OutputGraphCB = checkBox(OutputGroup, "OutputGraphCB", "Output Graph");
    OutputTableCB->setChecked(true);
    OutputGraphCB->setChecked(true);
    HeightEdit = numberBox(OutputGroup, "HeightEdit", this);
    WidthEdit = numberBox(OutputGroup, "WidthEdit", this);
    LargeGraphCB = checkBox(OutputGroup, "LargeGraphCB", "Linked Graph");
    LinkedHeightEdit = numberBox(OutputGroup, "LinkedHeightEdit", this);
    LinkedWidthEdit = numberBox(OutputGroup, "LinkedWidthEdit", this);
    for (QLineEdit *box : {HeightEdit, WidthEdit, LinkedHeightEdit, LinkedWidthEdit})
        box->setText(QStringLiteral("500"));
    // The in-line and the linked sizes carry the same short captions, "Height:" and "Width", so
    // the accessible names say which graph each box belongs to.
    HeightEdit->setAccessibleName(QStringLiteral("In-Line Graph Size: Height:"));
    WidthEdit->setAccessibleName(QStringLiteral("In-Line Graph Size: Width"));
    LinkedHeightEdit->setAccessibleName(QStringLiteral("Linked Graph Height:"));
    LinkedWidthEdit->setAccessibleName(QStringLiteral("Linked Graph Width"));

    auto *output = new QGridLayout(OutputGroup);
    output->setContentsMargins(8, 6, 8, 6);
    output->setHorizontalSpacing(6);
    output->setVerticalSpacing(4);
    output->addWidget(OutputTableCB, 0, 0, 1, 5);
    output->addWidget(OutputGraphCB, 1, 0, 1, 5);
    output->addWidget(new QLabel(QStringLiteral("In-Line Graph Size:"), OutputGroup), 2, 0, 1, 5);
    output->addWidget(labelFor(OutputGroup, "Height:", HeightEdit), 3, 0, Qt::AlignRight);
    output->addWidget(HeightEdit, 3, 1);
    output->addWidget(labelFor(OutputGroup, "Width", WidthEdit), 3, 2, Qt::AlignRight);
    output->addWidget(WidthEdit, 3, 3);
    output->addWidget(LargeGraphCB, 4, 0, 1, 5);
    output->addWidget(labelFor(OutputGroup, "Height:", LinkedHeightEdit), 5, 0, Qt::AlignRight);
    output->addWidget(LinkedHeightEdit, 5, 1);
    output->addWidget(labelFor(OutputGroup, "Width", LinkedWidthEdit), 5, 2, Qt::AlignRight);
    output->addWidget(LinkedWidthEdit, 5, 3);
    output->setColumnMinimumWidth(0, 50);
    output->setColumnStretch(4, 1);

    GraphGroup = groupBox(page, "GraphGroup", "Graph:");
    // Each radio group stands on a panel of its own, so that its choice is apart from the others'.
    const auto panel = [&](std::initializer_list<QRadioButton *> radios, bool vertical) {
        auto *box = new QWidget(GraphGroup);
        // The two layout types have no common type the conditional operator could find alone; the
        // casts to their shared base give it one.
        QBoxLayout *l = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(box))
                                 : static_cast<QBoxLayout *>(new QHBoxLayout(box));
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(vertical ? 2 : 10);
        for (QRadioButton *r : radios) {
            r->setParent(box);
            l->addWidget(r);
        }
        l->addStretch(1);
        return box;
    };
    // Three button groups keep three independent choices, each numbered from 0. A bar graph,
    // stacked and horizontal, therefore reads as graphType 1, orientation 1 and barStyle 1.
    graphType_ = new QButtonGroup(GraphGroup);
    LineGraphCB = radio(GraphGroup, "LineGraphCB", "Line Graph", graphType_, 0);
    BarGraphCB = radio(GraphGroup, "BarGraphCB", "Bar Graph", graphType_, 1);
    PieGraphCB = radio(GraphGroup, "PieGraphCB", "Pie Graph", graphType_, 2);
    LineGraphCB->setChecked(true);
    // No button of the orientation and bar style groups is checked here. Until one is chosen,
    // checkedId() returns -1, and values() passes that on as it is.
    orientation_ = new QButtonGroup(GraphGroup);
    VerticalCB = radio(GraphGroup, "VerticalCB", "Vertical", orientation_, 0);
    HorizontalCB = radio(GraphGroup, "HorizontalCB", "Horizontal", orientation_, 1);
    barStyle_ = new QButtonGroup(GraphGroup);
    StandardCB = radio(GraphGroup, "StandardCB", "Standard", barStyle_, 0);
    StackedCB = radio(GraphGroup, "StackedCB", "Stacked", barStyle_, 1);
    PercentageStackedCB = radio(GraphGroup, "PercentageStackedCB", "% Stacked ", barStyle_, 2);
    ThreeDLookCB = checkBox(GraphGroup, "ThreeDLookCB", "3-D Look");
    ThreeDLookCB->setChecked(true);

    QWidget *types = panel({LineGraphCB, BarGraphCB, PieGraphCB}, true);
    QWidget *orientations = panel({VerticalCB, HorizontalCB}, true);
    QWidget *styles = panel({StandardCB, StackedCB, PercentageStackedCB}, true);
    auto *typeLabel = new QLabel(QStringLiteral("Graph Type:"), GraphGroup);
    typeLabel->setBuddy(LineGraphCB);
    types->setAccessibleName(typeLabel->text());
    auto *barLabel = new QLabel(QStringLiteral("Bar Graph Types:"), GraphGroup);
    barLabel->setBuddy(VerticalCB);
    orientations->setAccessibleName(barLabel->text());
    styles->setAccessibleName(barLabel->text());
    auto *graph = new QGridLayout(GraphGroup);
    graph->setContentsMargins(8, 6, 8, 6);
    graph->setHorizontalSpacing(14);
    graph->setVerticalSpacing(4);
    graph->addWidget(typeLabel, 0, 0);
    graph->addWidget(barLabel, 0, 1, 1, 2);
    graph->addWidget(types, 1, 0, Qt::AlignTop);
    graph->addWidget(orientations, 1, 1, Qt::AlignTop);
    graph->addWidget(styles, 1, 2, Qt::AlignTop);
    graph->addWidget(ThreeDLookCB, 2, 0, 1, 3);
    graph->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(OutputGroup);
    layout->addWidget(GraphGroup);
    layout->addStretch(1);
}

// Builds the date range choice and the line that sums up the filter. The date type ids run from 0
// for All to 4 for the custom range; only the last has date boxes beside it.
void TQueryWindow::buildFiltersPage()
{
    QWidget *page = Filters;
    DatesGroup = groupBox(page, "DatesGroup", "Dates:");
    dateType_ = new QButtonGroup(DatesGroup);
    AllDateTypeCB = radio(DatesGroup, "AllDateTypeCB", "All", dateType_, 0);
    LastMonthTypeCB = radio(DatesGroup, "LastMonthTypeCB", "Last Month", dateType_, 1);
    LastWeekTypeCB = radio(DatesGroup, "LastWeekTypeCB", "Last Week", dateType_, 2);
    LastDayTypeCB = radio(DatesGroup, "LastDayTypeCB", "Last 24 hours", dateType_, 3);
    // The caption is empty because the two date boxes on the same row stand in for it. The
    // accessible name below gives the button words for a screen reader.
    CustomDateTypeCB = radio(DatesGroup, "CustomDateTypeCB", "", dateType_, 4);
    CustomDateTypeCB->setAccessibleName(QStringLiteral("Custom date range"));
    AllDateTypeCB->setChecked(true);
    KSDropDown1 = named(new TKSDropDown(DatesGroup), "KSDropDown1");
    KSDropDown2 = named(new TKSDropDown(DatesGroup), "KSDropDown2");
    KSDropDown1->setFixedWidth(100);
    KSDropDown2->setFixedWidth(100);
    KSDropDown1->setAccessibleName(QStringLiteral("From date"));
    KSDropDown1->lineEdit()->setAccessibleName(QStringLiteral("From date"));
    KSDropDown2->lineEdit()->setAccessibleName(QStringLiteral("to:"));
    for (TKSDropDown *box : {KSDropDown1, KSDropDown2}) {
        box->upButton()->setAccessibleName(QStringLiteral("One day later"));
        box->downButton()->setAccessibleName(QStringLiteral("One day earlier"));
        box->dropButton()->setAccessibleName(QStringLiteral("Show the calendar"));
    }
    auto *toLabel = labelFor(DatesGroup, "to:", KSDropDown2);
    auto *dates = new QGridLayout(DatesGroup);
    dates->setContentsMargins(8, 6, 8, 6);
    dates->setHorizontalSpacing(6);
    dates->setVerticalSpacing(4);
    dates->addWidget(AllDateTypeCB, 0, 0, 1, 4);
    dates->addWidget(LastMonthTypeCB, 1, 0, 1, 4);
    dates->addWidget(LastWeekTypeCB, 2, 0, 1, 4);
    dates->addWidget(LastDayTypeCB, 3, 0, 1, 4);
    dates->addWidget(CustomDateTypeCB, 4, 0);
    dates->addWidget(KSDropDown1, 4, 1);
    dates->addWidget(toLabel, 4, 2);
    dates->addWidget(KSDropDown2, 4, 3);
    dates->setColumnStretch(4, 1);

    FilterGroup = groupBox(page, "FilterGroup", "Filter:");
    // Shows the label for a filter that is off until setValues() brings a label or Button1Click()
    // works one out from the filter editor.
    FilterStringEdit = named(new QLabel(latin1(kFilterOffLabel), FilterGroup), "FilterStringEdit");
    Button1 = named(new QPushButton(QStringLiteral("Edit Filter..."), FilterGroup), "Button1");
    Button1->setAutoDefault(false);
    auto *filter = new QHBoxLayout(FilterGroup);
    filter->setContentsMargins(8, 6, 8, 6);
    filter->addWidget(FilterStringEdit);
    filter->addStretch(1);
    filter->addWidget(Button1);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(DatesGroup);
    layout->addWidget(FilterGroup);
    layout->addStretch(1);
}

// The order here is a contract with FormClose(), whose array of checked texts has to list the same
// eight fields in the same order. Index 0 is the width in both and index 7 the second break-down's
// table limit. eventFilter() uses the list too, but only to ask whether a widget is in it.
std::array<QLineEdit *, 8> TQueryWindow::numberBoxes() const
{
    return {WidthEdit, HeightEdit, LinkedWidthEdit, LinkedHeightEdit, FirstBreakDownMaxGraphEdit,
            FirstBreakDownMaxTableEdit, SecondBreakDownMaxGraphEdit, SecondBreakDownMaxTableEdit};
}

// Takes a snapshot without changing or checking anything. Number and date boxes are delivered as
// typed, even when empty or malformed, and a pick list or radio group with nothing chosen gives
// -1.
QueryEditorValues TQueryWindow::values() const
{
    QueryEditorValues v;
    v.name = NameEdit->text();
    v.firstBreakDown = FirstBreakDownCB->currentIndex();
    v.secondBreakDown = SecondBreakDownCB->currentIndex();
    v.firstOnlyGraphTop = FirstOnlyGraphTopCB->isChecked();
    v.firstOnlyTableTop = FirstOnlyTableTopCB->isChecked();
    v.secondOnlyGraphTop = SecondOnlyGraphTopCB->isChecked();
    v.secondOnlyTableTop = SecondOnlyTableTopCB->isChecked();
    v.firstMaxGraph = FirstBreakDownMaxGraphEdit->text();
    v.firstMaxTable = FirstBreakDownMaxTableEdit->text();
    v.secondMaxGraph = SecondBreakDownMaxGraphEdit->text();
    v.secondMaxTable = SecondBreakDownMaxTableEdit->text();
    v.firstSort = firstSort_->checkedId();
    v.secondSort = secondSort_->checkedId();
    v.countType = countTypeCB->currentIndex();
    v.outputTable = OutputTableCB->isChecked();
    v.outputGraph = OutputGraphCB->isChecked();
    v.height = HeightEdit->text();
    v.width = WidthEdit->text();
    v.linkedGraph = LargeGraphCB->isChecked();
    v.linkedHeight = LinkedHeightEdit->text();
    v.linkedWidth = LinkedWidthEdit->text();
    v.graphType = graphType_->checkedId();
    v.orientation = orientation_->checkedId();
    v.barStyle = barStyle_->checkedId();
    v.threeD = ThreeDLookCB->isChecked();
    v.dateType = dateType_->checkedId();
    // The text goes out together with the loaded number, which is empty once the user has edited
    // the box.
    v.fromDate = DateBoxValue{KSDropDown1->text(), fromLoaded_};
    v.toDate = DateBoxValue{KSDropDown2->text(), toLoaded_};
    v.filterLabel = FilterStringEdit->text();
    // The filter editor's controls are the current criteria whenever that dialog exists; the copy
    // kept by setValues() serves only when it does not.
    v.filter = FilterWindowSetup ? FilterWindowSetup->values() : filterValues_;
    return v;
}

// Puts a date into a box without its looking like an edit. While settingDates_ is true the
// textChanged handlers keep the loaded number, and the new one is stored after the text is in
// place.
void TQueryWindow::setDateBox(TKSDropDown *box, const DateBoxValue &value, std::optional<double> &loaded)
{
    settingDates_ = true;
    box->setText(value.text);
    settingDates_ = false;
    loaded = value.loaded;
}

// The counterpart of values(): a field added to one needs its line in the other, or it is lost
// when a query passes through the dialog. Dates go through setDateBox() so that their loaded
// numbers survive.
void TQueryWindow::setValues(const QueryEditorValues &v)
{
    NameEdit->setText(v.name);
    editor::choose(FirstBreakDownCB, v.firstBreakDown);
    editor::choose(SecondBreakDownCB, v.secondBreakDown);
    FirstOnlyGraphTopCB->setChecked(v.firstOnlyGraphTop);
    FirstOnlyTableTopCB->setChecked(v.firstOnlyTableTop);
    SecondOnlyGraphTopCB->setChecked(v.secondOnlyGraphTop);
    SecondOnlyTableTopCB->setChecked(v.secondOnlyTableTop);
    FirstBreakDownMaxGraphEdit->setText(v.firstMaxGraph);
    FirstBreakDownMaxTableEdit->setText(v.firstMaxTable);
    SecondBreakDownMaxGraphEdit->setText(v.secondMaxGraph);
    SecondBreakDownMaxTableEdit->setText(v.secondMaxTable);
    editor::choose(firstSort_, v.firstSort);
    editor::choose(secondSort_, v.secondSort);
    editor::choose(countTypeCB, v.countType);
    OutputTableCB->setChecked(v.outputTable);
    OutputGraphCB->setChecked(v.outputGraph);
    HeightEdit->setText(v.height);
    WidthEdit->setText(v.width);
    LargeGraphCB->setChecked(v.linkedGraph);
    LinkedHeightEdit->setText(v.linkedHeight);
    LinkedWidthEdit->setText(v.linkedWidth);
    editor::choose(graphType_, v.graphType);
    editor::choose(orientation_, v.orientation);
    editor::choose(barStyle_, v.barStyle);
    ThreeDLookCB->setChecked(v.threeD);
    editor::choose(dateType_, v.dateType);
    setDateBox(KSDropDown1, v.fromDate, fromLoaded_);
    setDateBox(KSDropDown2, v.toDate, toLoaded_);
    FilterStringEdit->setText(v.filterLabel);
    // Kept even when the filter editor exists, so that values() has criteria to return if there is
    // none.
    filterValues_ = v.filter;
    if (FilterWindowSetup)
        FilterWindowSetup->setValues(v.filter);
}

// Asks for the focus now and again at the next show, where showEvent() uses up the flag. One call
// therefore covers one showing of the window.
void TQueryWindow::focusName()
{
    focusNameOnShow_ = true;
    NameEdit->setFocus();
}

void TQueryWindow::showFirstPage() { PageControl1->setCurrentIndex(0); }

// Blocks until the dialog closes. True means OK was pressed and the checks let it close; Cancel,
// Esc and the close box give false.
bool TQueryWindow::runModal() { return exec() == QDialog::Accepted; }

// The result of exec() is ignored on purpose: the filter editor keeps what its controls hold
// however it is closed, so the label has to be worked out again each time. Without a filter editor
// the button does nothing.
void TQueryWindow::Button1Click()
{
    if (!FilterWindowSetup)
        return;
    FilterWindowSetup->exec();
    FilterStringEdit->setText(filterLabelFor(FilterWindowSetup->values().on));
}

// Called from eventFilter() when the left button is released in the text part of the second date
// box. The date is written in the system locale's short format, so its look varies between
// machines.
void TQueryWindow::KSDropDown2Click()
{
    // The box's own date, which nothing here sets: the date it was designed with.
    showMessage(latin1Bytes(QLocale::system().toString(designedToDate(), QLocale::ShortFormat)));
}

// Sets the flags only and does not close the window; the Cancel handler and keyPressEvent() each
// call reject() afterwards. FormClose() then passes both flags to closeTimeChecks().
void TQueryWindow::CancelButtonClick()
{
    skipQueryNameCheck_ = true;
    Validate = false;
}

// Without an openHelp handler the button does nothing.
void TQueryWindow::DocsButtonClick()
{
    if (openHelp)
        openHelp("Queries.htm");
}

// Returns true when the dialog must stay open, the reverse of a usual success result. done() calls
// it on each attempt to close, so it can run several times before the window goes.
bool TQueryWindow::FormClose()
{
    QueryEditorValues v = values();
    const CloseCheckResult result = closeTimeChecks(v, listed_, skipQueryNameCheck_, Validate);
    // These point into v and are read after closeTimeChecks() has had v, so they show any text the
    // checks replaced.
    const std::array<const QString *, 8> checked{&v.width, &v.height, &v.linkedWidth, &v.linkedHeight,
                                                 &v.firstMaxGraph, &v.firstMaxTable, &v.secondMaxGraph,
                                                 &v.secondMaxTable};
    const std::array<QLineEdit *, 8> boxes = numberBoxes();
    // Copies back only the texts that differ. If v.height was changed, index 1 of both arrays
    // leads to HeightEdit and the other boxes are left untouched. This comes before the messages,
    // so the boxes already hold the corrected texts when the user reads them.
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i]->text() != *checked[i])
            boxes[i]->setText(*checked[i]);
    for (const std::string &message : result.messages)
        showMessage(message);
    // Shown after the messages, and only when there is an error text.
    if (!result.conversionError.empty())
        showError(result.conversionError);
    return result.refused();
}

// OK, Cancel, Esc and the close box all arrive here, which makes it the one place where closing
// can be stopped. When it is refused, QDialog::done() is not called, so the window stays visible
// and exec() keeps running.
void TQueryWindow::done(int result)
{
    // Starts as refused, so that if FormClose() fails with an exception the assignment is skipped
    // and the dialog stays open with the user's entries.
    bool refused = true;
    guarded([&] { refused = FormClose(); });
    if (!refused)
        QDialog::done(result);
}

bool TQueryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == KSDropDown2->lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        guarded([this] { KSDropDown2Click(); });
        // False lets the line edit handle the click as well, so the cursor is still placed there.
        return false;
    }
    // HeightEditKeyPress: the key filter of the eight number boxes.
    // Shortcuts (Ctrl+C, Ctrl+V and the like) always pass.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift is left out of this mask, so a shifted character is still checked like any other.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return QDialog::eventFilter(watched, event);
        // Returning true from an event filter swallows the event, hence the negation: a key that
        // does not pass never reaches the box. Keys for other watched widgets fall through to the
        // base class.
        for (QLineEdit *box : numberBoxes())
            if (watched == box)
                return !numberBoxKeyPasses(key->text());
    }
    return QDialog::eventFilter(watched, event);
}

void TQueryWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc acts as the Cancel button; the close box, which also rejects, runs the checks.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would reject on Esc by itself, but without these flags. Setting them first and
        // returning afterwards makes Esc equal to Cancel and keeps the base class from rejecting a
        // second time.
        guarded([this] { CancelButtonClick(); });
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Centres the window at each show, after the base class has done its part. std::exchange reads and
// clears the focus request in one step, so a later show without focusName() leaves the focus where
// it is.
void TQueryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    if (std::exchange(focusNameOnShow_, false))
        NameEdit->setFocus();
}

} // namespace vantrel
