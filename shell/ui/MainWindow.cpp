/*
 * Builds the main window and joins its controls to the objects that do the work. The constructor
 * makes the helpers, then the bands and four pages, then connects the signals; FormCreate runs the
 * startup afterwards. Handlers pass a click to a controller, and showLogList or showReportLists
 * redraws the lists from that controller's state with signals blocked. Grid and table model follow
 * each other's current record, with syncingGrid_ breaking the circle. Long operations hold a token
 * of session_, which refuses edits and other operations meanwhile; their progress is stored and
 * reaches the screen when processEvents runs the pump.
 */
#include "shell/ui/MainWindow.h"
#include "shell/ui/ListDrag.h"

#include <QIcon>
#include <limits>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/ui/HtmlViewer.h"
#include "analysis/ui/QueryListView.h"
#include "base/Clock.h"
#include "logs/FtpClient.h"
#include "logs/IPInfo.h"
#include "logs/ui/HostNamesView.h"
#include "logs/FtpTransferStatus.h"
#include "logs/ui/LogFileSetupWindow.h"
#include "logs/ui/ImportProgress.h"
#include "logs/ui/ProgressWindow.h"
#include "base/Guard.h"
#include "base/Text.h"
#include "logs/CredentialStore.h"
#include "shell/StartupShutdown.h"
#include "shell/TableView.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/DBNavigator.h"
#include "analysis/ui/DateDropDown.h"
#include "analysis/ui/QueryWindowControls.h"
#include "shell/ui/DocsBox.h"
#include "shell/ui/LogTableModel.h"
#include "shell/ui/StartupShutdownBinding.h"
#include "base/ui/WindowPlacement.h"
#include "base/ui/Named.h"

namespace vantrel {
namespace {

constexpr const char *kCaption = "Vantrel - The Ultimate Web Stats Analyzer for Windows 95 & NT 4.0!";
constexpr const char *kTitle = "Vantrel - The Ultimate Web Stats Analyzer for Win 95 & NT 4.0!";
constexpr const char *kNoDatabase = "No database selected";
constexpr const char *kFilterHint = "Shows whether or not filtering of the database is on";
constexpr const char *kFilterHelp =
    "To filter records, select a field, operator, and the text for each criteria. You can then use the "
    "boolean AND and OR to use multiple criteria. Criteria are turned on by clicking on the check box next "
    "to each criteria line.";
// In pixels and independent of the font; FixedRowDelegate puts it in place of the height the style
// would choose.
constexpr int kListItemHeight = 13;

// List items of a fixed height.
class FixedRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is replaced. The width stays the style's own, so a long entry still counts
    // at its full width when the list works out its scrolling.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kListItemHeight);
        return size;
    }
};

QPushButton *pushButton(QWidget *parent, const char *name, const char *caption, const char *hint = nullptr)
{
    auto *b = named(new QPushButton(QString::fromLatin1(caption), parent), name);
    if (hint)
        b->setToolTip(QString::fromLatin1(hint));
    // Qt makes buttons inside a dialog auto-default, and Enter would then press them; switching it
    // off gives the same behavior under whatever parent the button gets.
    b->setAutoDefault(false);
    return b;
}

// A small button with an arrow and no caption: its accessible name says what it does.
QToolButton *arrowButton(QWidget *parent, const char *name, bool up, const char *description)
{
    auto *b = named(new QToolButton(parent), name);
    b->setAccessibleName(QString::fromLatin1(description));
    b->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
    b->setFixedSize(20, 20);
    return b;
}

QListWidget *listBox(QWidget *parent, const char *name)
{
    auto *list = named(new QListWidget(parent), name);
    // The view does not take ownership of a delegate, so the list is made its parent and the two
    // go together.
    list->setItemDelegate(new FixedRowDelegate(list));
    // Lets the view measure one entry and use that size for the rest, which holds because the
    // delegate gives them one height.
    list->setUniformItemSizes(true);
    return list;
}

// A caption over a control: the label is the control's buddy, and the control takes its text as its
// accessible name (lists do not look for a buddy themselves).
QLabel *captionOf(QWidget *buddy, const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setBuddy(buddy);
    // The spoken name drops the colon of the visible caption: "Log Files:" becomes "Log Files".
    QString name = label->text();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    buddy->setAccessibleName(name);
    return label;
}

QFrame *bevel(QWidget *parent, const char *name)
{
    auto *frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// A column of two small buttons standing beside a list.
QVBoxLayout *upDownColumn(QToolButton *up, QToolButton *down)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(up);
    column->addWidget(down);
    column->addStretch(1);
    return column;
}

QHBoxLayout *row(std::initializer_list<QWidget *> widgets, bool stretch = true)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(6);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    // The stretch takes the spare width, so the widgets keep to the left at their own size.
    if (stretch)
        layout->addStretch(1);
    return layout;
}

// A list box showing rows, with row `current` selected (-1: none); only what differs is touched.
void showRows(QListWidget *list, const std::vector<std::string> &rows, int current)
{
    // Surplus rows go from the end, then differing texts are rewritten in place and missing rows
    // appended. A list of A, B, C given A, X loses C and has B rewritten to X. takeItem hands the
    // item over to the caller, so it has to be deleted here.
    while (list->count() > int(rows.size()))
        delete list->takeItem(list->count() - 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString text = latin1(rows[i]);
        if (int(i) < list->count()) {
            if (list->item(int(i))->text() != text)
                list->item(int(i))->setText(text);
        } else {
            list->addItem(text);
        }
    }
    // No current row and no selection are two separate states of the list, and both are needed to
    // show that nothing is chosen. Otherwise current has to be an index into rows, since the
    // branch below asks the item at it whether it is selected.
    if (current < 0) {
        list->clearSelection();
        list->setCurrentRow(-1);
    } else if (list->currentRow() != current || !list->item(current)->isSelected()) {
        // Reached also when the row is already current but not highlighted, which is why the
        // condition looks at the selection as well as at the current row.
        list->setCurrentRow(current);
    }
}

void setCombo(QComboBox *combo, const std::string &text)
{
    // An empty text, or one the list does not hold, leaves the combo blank: findText answers -1
    // when nothing matches, the same index as is used for the empty text.
    combo->setCurrentIndex(text.empty() ? -1 : combo->findText(latin1(text), Qt::MatchExactly));
}

bool within(const QWidget *widget, const QWidget *ancestor)
{
    // Climbs the parent chain starting with the widget itself, so a page counts as within itself.
    // A null widget, as when no control has the focus, gives false.
    for (; widget; widget = widget->parentWidget())
        if (widget == ancestor)
            return true;
    return false;
}

} // namespace

QString TPathLabel::shownText() const
{
    // The middle is cut out so that the start of a path and its file name both stay readable.
    // text() keeps the full path, and the cut is worked out from the present width, so it changes
    // as the window is resized.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void TPathLabel::paintEvent(QPaintEvent *)
{
    // Replaces the label's own painting, which would draw the full text and clip it. Drawing
    // through the style keeps the look of a disabled label.
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

// The log list page's view of the main window and the Log File Setup dialog.
class TForm1::LogListBinding final : public LogListHost {
public:
    explicit LogListBinding(TForm1 &form) : form_(form) {}
    bool showLogFileSetup() override
    {
        // Without a setup window the answer is false, the same as when the window reports no
        // change accepted.
        return form_.LogFileSetupWindow && form_.LogFileSetupWindow->showFor();
    }
    void UpdateDatabaseFilter() override { form_.UpdateDatabaseFilter(); }
    void SizeGridColumns() override { form_.SizeGridColumns(); }
    void showDatabaseName() override
    {
        // DataSource1DataChange leaves the record count alone while no table is open, so the old
        // count has to be cleared here.
        form_.showTableName();
        if (!form_.Table1.isOpen())
            form_.TotalRecNumLabel->clear();
    }

private:
    TForm1 &form_;
};

// The order of the steps matters. The table model and the timers come before the pages and
// handlers that use them, the pages before the starting states and the host-name view, and the
// startup object last, as it gets a binding to the finished window.
TForm1::TForm1(QWidget *parent)
    : QWidget(parent), Runs(*this, Table1, Output, Reports, AllQueries.definitions(), HomeDir, session_),
      logListBinding_(std::make_unique<LogListBinding>(*this)),
      logFiles_(std::make_unique<LogListController>(session_, *logListBinding_))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kCaption));
    useProgramFont(this);
    move(5, 11);
    resize(655, 486);

    // Starts out set so that the first UpdateDatabaseFilter with an open table applies the page,
    // even if the user has not touched it.
    session_.setRefilterNeeded(true);
    // Hands out a pointer into the controller's own list, or null when nothing is selected or the
    // index is out of range. It is meant for use at once, not for keeping across a change of that
    // list.
    selectedLog = [this]() -> const TLogObject * {
        const long i = logFiles_->selected();
        return i >= 0 && size_t(i) < logFiles_->logs().size() ? &logFiles_->logs().at(size_t(i)) : nullptr;
    };
    DataSource1 = new LogTableModel(Table1, this);
    // Grid and navigator edits would change what a running operation reads.
    DataSource1->refuseChange = [this] { return session_.refuseWhileBusy(); };
    // A close remembered during an operation runs again once it has unwound.
    connect(&session_, &Session::closeDue, this, guardedSlot([this] { close(); }));
    FTP1 = named(new TFTP(this), "FTP1");
    IPInfo1 = named(new TIPInfo(this), "IPInfo1");

    TrackerLB = listBox(this, "TrackerLB");
    TrackerLB->hide();
    // The arrays hold the addresses of the members, so one loop can create the four timers and
    // still fill the separately named pointers. They are not started here; the interval of 1000 ms
    // gives the dragged lists their step of one entry a second.
    QTimer **timers[] = {&Timer1, &Timer2, &Timer3, &Timer4};
    const char *timerNames[] = {"Timer1", "Timer2", "Timer3", "Timer4"};
    for (int i = 0; i < 4; ++i) {
        *timers[i] = named(new QTimer(this), timerNames[i]);
        (*timers[i])->setInterval(1000);
    }

    buildBands();
    buildLogFilesPage();
    buildQueryBuilderPage();
    buildFilterPage();
    buildLogDatabasePage();
    // Comes after the pages, whose buttons it disables, and before the handlers are connected, so
    // that setting the first page calls none of them.
    applyStartingStates();
    // The grid and navigator pointers are copied into the vector here, so the database page must
    // already have been built.
    HostNames = std::make_unique<HostNamesView>(
        session_, *IPInfo1, [this](const std::function<void()> &beforeRun) { Pump.process(beforeRun); },
        ProgressWindow, std::vector<QWidget *>{DBGrid1, DBNavigator1}, [this] { UpdateDatabaseFilter(); });
    wireHandlers();
    wireReportHandlers();

    // The startup object is given a reference to the binding and a plain pointer to the store, so
    // both have to exist before it.
    credentials_ = std::make_unique<CredentialStore>();
    startupBinding_ = std::make_unique<StartupShutdownBinding>(*this);
    startup_ = std::make_unique<StartupShutdown>(*startupBinding_, credentials_.get());
}

TForm1::~TForm1()
{
    // The children go after this object has stopped being a TForm1: their last signals find no
    // handler of it.
    disconnect(qApp, nullptr, this, nullptr);
    // Taking the tab widget apart can bring another page to the front, and that signal would run
    // the focus handling of a window already half gone.
    PageControl1->disconnect(this);
    // Has to come before setModel(nullptr): the view then gets a new selection model, and the one
    // with the connection could no longer be reached through it.
    DBGrid1->selectionModel()->disconnect(this);
    // The grid's model goes before the table it reads.
    DBGrid1->setModel(nullptr);
    // Left to Qt, the model would be deleted with the other children, after the members of this
    // class. Its destructor takes its listener off Table1, which would no longer exist by then.
    delete DataSource1;
    DataSource1 = nullptr;
}

void TForm1::buildBands()
{
    // The three bands and the tab pages stack in one column without gaps. Only the pages are added
    // with a stretch factor, so extra height goes to them and the bands keep theirs.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    TitleBevel = bevel(this, "TitleBevel");
    TitleLabel = named(new QLabel(QString::fromLatin1(kTitle), TitleBevel), "TitleLabel");
    TitleLabel->setTextFormat(Qt::PlainText);
    // A copy of the window's font, so the title keeps the family that useProgramFont chose and
    // changes only in size and weight.
    QFont titleFont = font();
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    TitleLabel->setFont(titleFont);
    auto *title = new QHBoxLayout(TitleBevel);
    title->setContentsMargins(8, 5, 8, 5);
    title->addWidget(TitleLabel);
    title->addStretch(1);
    outer->addWidget(TitleBevel);

    ButtonBevel = bevel(this, "ButtonBevel");
    About = pushButton(ButtonBevel, "About", "About Vantrel...", "Click here to learn more about Vantrel");
    DocsButton = pushButton(ButtonBevel, "DocsButton", "&Help/Documentation...");
    // The desktop theme's help icon, where there is one.
    DocsButton->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
    auto *buttons = new QHBoxLayout(ButtonBevel);
    buttons->setContentsMargins(8, 4, 8, 4);
    buttons->setSpacing(8);
    buttons->addWidget(About);
    buttons->addWidget(DocsButton);
    buttons->addStretch(1);
    outer->addWidget(ButtonBevel);

    StatusBevel = bevel(this, "StatusBevel");
    ShowReportViewWindow = pushButton(StatusBevel, "ShowReportViewWindow", "Show Report Viewer");
    CurDBLabel = named(new QLabel(QStringLiteral("Current Database:"), StatusBevel), "CurDBLabel");
    DatabaseNameLabel = named(new TPathLabel(QString::fromLatin1(kNoDatabase), StatusBevel), "DatabaseNameLabel");
    // Without this the label would guess the format, and a path that looks like markup would be
    // shown as rich text.
    DatabaseNameLabel->setTextFormat(Qt::PlainText);
    DatabaseNameLabel->setMinimumWidth(60);
    // The width wanted by the text is ignored, so a long path cannot force the window wider. The
    // label gets the space left over through its stretch factor and shortens its text to fit.
    DatabaseNameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    TotalRecNumLabel = named(new QLabel(StatusBevel), "TotalRecNumLabel");
    TotalRecNumLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TotalRecNumLabel->setToolTip(QString::fromLatin1(kFilterHint));
    FilterStatusLabel = named(new QLabel(QStringLiteral("Filtering Off"), StatusBevel), "FilterStatusLabel");
    FilterStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FilterStatusLabel->setToolTip(QString::fromLatin1(kFilterHint));
    // Keeps room for the starting text plus 4 pixels, so the label cannot be squeezed below it
    // when the path beside it takes the space.
    FilterStatusLabel->setMinimumWidth(FilterStatusLabel->fontMetrics().horizontalAdvance(QStringLiteral("Filtering Off")) + 4);
    auto *status = new QHBoxLayout(StatusBevel);
    status->setContentsMargins(8, 4, 8, 4);
    status->setSpacing(6);
    status->addWidget(ShowReportViewWindow);
    status->addSpacing(6);
    status->addWidget(CurDBLabel);
    status->addWidget(DatabaseNameLabel, 1);
    status->addWidget(TotalRecNumLabel);
    status->addSpacing(10);
    status->addWidget(FilterStatusLabel);
    outer->addWidget(StatusBevel);

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // The pages are made without a parent; addTab hands them to the tab widget, which owns them
    // from then on.
    TabSheet1 = named(new QWidget, "TabSheet1");
    TabSheet2 = named(new QWidget, "TabSheet2");
    TabSheet3 = named(new QWidget, "TabSheet3");
    TabSheet4 = named(new QWidget, "TabSheet4");
    PageControl1->addTab(TabSheet1, QStringLiteral("Log Files"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Reports/Query Builder"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Filter"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Log Database"));
    auto *pages = new QVBoxLayout;
    pages->setContentsMargins(4, 4, 4, 4);
    pages->addWidget(PageControl1);
    outer->addLayout(pages, 1);
}

void TForm1::buildLogFilesPage()
{
    QWidget *page = TabSheet1;
    LogLB = listBox(page, "LogLB");
    LogUp = arrowButton(page, "LogUp", true, "Move the selected log up");
    LogDown = arrowButton(page, "LogDown", false, "Move the selected log down");
    NewLog = pushButton(page, "NewLog", "New...");
    EditLog = pushButton(page, "EditLog", "Edit...");
    DeleteLog = pushButton(page, "DeleteLog", "Delete");
    UpdateLog = pushButton(page, "UpdateLog", "Update Selected Log Database From Log File",
                           "Updates database from remote server or local clog file and runs report if auto-run "
                           "report is selected");
    OpenLocalDatabaseButton = pushButton(page, "OpenLocalDatabaseButton", "Open Selected Log Database From Disk",
                                         "Opens database from disk without updating from remote server or local "
                                         "clog file");
    ReportsNameLB = listBox(page, "ReportsNameLB");
    ReportsByNameUp = arrowButton(page, "ReportsByNameUp", true, "Move the selected report up");
    ReportsByNameDown = arrowButton(page, "ReportsByNameDown", false, "Move the selected report down");
    ReportsByNameRunReport = pushButton(page, "ReportsByNameRunReport", "Run Report");

    // The lists and the wide buttons below have set sizes, so the page does not grow with its
    // contents; the stretches in the layouts take up whatever space is left.
    LogLB->setFixedSize(270, 200);
    ReportsNameLB->setFixedSize(250, 200);
    for (QPushButton *b : {NewLog, EditLog, DeleteLog})
        b->setFixedWidth(86);
    UpdateLog->setFixedWidth(270);
    OpenLocalDatabaseButton->setFixedWidth(270);
    ReportsByNameRunReport->setFixedWidth(86);

    auto *left = new QGridLayout;
    left->setHorizontalSpacing(4);
    left->setVerticalSpacing(6);
    // The grid has the caption in row 0, the list in row 1 with the arrows beside it in column 1,
    // and the buttons in the rows under the list.
    left->addWidget(captionOf(LogLB, "Log Files:", page), 0, 0);
    left->addWidget(LogLB, 1, 0);
    left->addLayout(upDownColumn(LogUp, LogDown), 1, 1);
    auto *logButtons = new QHBoxLayout;
    logButtons->setSpacing(6);
    logButtons->addWidget(NewLog);
    logButtons->addWidget(EditLog);
    logButtons->addWidget(DeleteLog);
    logButtons->addStretch(1);
    left->addLayout(logButtons, 2, 0);
    left->addWidget(UpdateLog, 3, 0);
    left->addWidget(OpenLocalDatabaseButton, 4, 0);

    auto *right = new QGridLayout;
    right->setHorizontalSpacing(4);
    right->setVerticalSpacing(6);
    right->addWidget(captionOf(ReportsNameLB, "Reports:", page), 0, 0);
    right->addWidget(ReportsNameLB, 1, 0);
    right->addLayout(upDownColumn(ReportsByNameUp, ReportsByNameDown), 1, 1);
    right->addLayout(row({ReportsByNameRunReport}), 2, 0);
    // An empty row takes the spare height, so the button stays directly under the list.
    right->setRowStretch(3, 1);

    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(24);
    auto *leftBox = new QVBoxLayout;
    leftBox->addLayout(left);
    leftBox->addStretch(1);
    auto *rightBox = new QVBoxLayout;
    rightBox->addLayout(right);
    rightBox->addStretch(1);
    layout->addLayout(leftBox);
    layout->addLayout(rightBox);
    layout->addStretch(1);
}

void TForm1::buildQueryBuilderPage()
{
    // Three columns stand side by side: the reports, the queries of the selected report and the
    // stock of all queries. The button that copies a query into the report sits between the last
    // two.
    QWidget *page = TabSheet2;
    ReportsLB = listBox(page, "ReportsLB");
    ReportUp = arrowButton(page, "ReportUp", true, "Move the selected report up");
    ReportDown = arrowButton(page, "ReportDown", false, "Move the selected report down");
    ReportsAdd = pushButton(page, "ReportsAdd", "Add");
    ChangeReport = pushButton(page, "ChangeReport", "Change");
    DeleteReport = pushButton(page, "DeleteReport", "Delete");
    ReportNameEdit = named(new QLineEdit(page), "ReportNameEdit");
    ReportNameEdit->setAccessibleName(QStringLiteral("Report name"));
    RunReport = pushButton(page, "RunReport", "Run Report");

    QueriesLB = listBox(page, "QueriesLB");
    ReportQueriesUp = arrowButton(page, "ReportQueriesUp", true, "Move the selected query of the report up");
    ReportQueriesDown = arrowButton(page, "ReportQueriesDown", false, "Move the selected query of the report down");
    ReportQueryDelete = pushButton(page, "ReportQueryDelete", "Delete Query");
    RunReportQueryButton = pushButton(page, "RunReportQueryButton", "Run Query");
    AddQueryToReport = pushButton(page, "AddQueryToReport", "<< Add");

    AllQueriesLB = listBox(page, "AllQueriesLB");
    BitBtn4 = pushButton(page, "BitBtn4", "New...");
    AllQueriesEdit = pushButton(page, "AllQueriesEdit", "Edit...");
    AllQueriesDelete = pushButton(page, "AllQueriesDelete", "Delete");
    AllQueriesRunQuery = pushButton(page, "AllQueriesRunQuery", "Run Query");

    // One size for the three lists keeps their button rows level across the columns, as the
    // caption above each takes the same height.
    for (QListWidget *list : {ReportsLB, QueriesLB, AllQueriesLB})
        list->setFixedSize(160, 220);
    for (QPushButton *b : {ReportsAdd, ChangeReport, DeleteReport})
        b->setFixedWidth(51);
    ReportNameEdit->setFixedWidth(160);
    for (QPushButton *b : {RunReport, ReportQueryDelete, RunReportQueryButton, AllQueriesRunQuery})
        b->setFixedWidth(78);
    for (QPushButton *b : {BitBtn4, AllQueriesEdit, AllQueriesDelete})
        b->setFixedWidth(51);
    AddQueryToReport->setFixedWidth(56);

    auto *reports = new QGridLayout;
    reports->setHorizontalSpacing(4);
    reports->setVerticalSpacing(6);
    reports->addWidget(captionOf(ReportsLB, "Reports:", page), 0, 0);
    reports->addWidget(ReportsLB, 1, 0);
    reports->addLayout(upDownColumn(ReportUp, ReportDown), 1, 1);
    auto *reportButtons = new QHBoxLayout;
    reportButtons->setSpacing(3);
    reportButtons->addWidget(ReportsAdd);
    reportButtons->addWidget(ChangeReport);
    reportButtons->addWidget(DeleteReport);
    reportButtons->addStretch(1);
    reports->addLayout(reportButtons, 2, 0);
    reports->addWidget(ReportNameEdit, 3, 0);
    reports->addLayout(row({RunReport}), 4, 0);

    auto *queries = new QGridLayout;
    queries->setHorizontalSpacing(4);
    queries->setVerticalSpacing(6);
    queries->addWidget(captionOf(QueriesLB, "Queries in Report:", page), 0, 0);
    queries->addWidget(QueriesLB, 1, 0);
    queries->addLayout(upDownColumn(ReportQueriesUp, ReportQueriesDown), 1, 1);
    auto *queryButtons = new QHBoxLayout;
    queryButtons->setSpacing(4);
    queryButtons->addWidget(ReportQueryDelete);
    queryButtons->addWidget(RunReportQueryButton);
    queryButtons->addStretch(1);
    queries->addLayout(queryButtons, 2, 0);

    auto *all = new QGridLayout;
    all->setHorizontalSpacing(4);
    all->setVerticalSpacing(6);
    all->addWidget(captionOf(AllQueriesLB, "All Queries:", page), 0, 0);
    all->addWidget(AllQueriesLB, 1, 0);
    auto *allButtons = new QHBoxLayout;
    allButtons->setSpacing(3);
    allButtons->addWidget(BitBtn4);
    allButtons->addWidget(AllQueriesEdit);
    allButtons->addWidget(AllQueriesDelete);
    allButtons->addStretch(1);
    all->addLayout(allButtons, 2, 0);
    all->addLayout(row({AllQueriesRunQuery}), 3, 0);

    auto *addColumn = new QVBoxLayout;
    // One part of the spare height goes above the button and two parts below, which puts it about
    // a third of the way down, beside the lists.
    addColumn->addStretch(1);
    addColumn->addWidget(AddQueryToReport);
    addColumn->addStretch(2);

    // Wraps a column so that spare height collects below it. The returned box has no parent until
    // the page's layout takes it, so each result must be added to a layout.
    const auto topAligned = [](QLayout *inner) {
        auto *box = new QVBoxLayout;
        box->addLayout(inner);
        box->addStretch(1);
        return box;
    };
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addLayout(topAligned(reports));
    layout->addLayout(topAligned(queries));
    layout->addLayout(addColumn);
    layout->addLayout(topAligned(all));
    layout->addStretch(1);
}

void TForm1::buildFilterPage()
{
    QWidget *page = TabSheet3;

    // Each table lists the addresses of the named members for one kind of control. The loop stores
    // every control twice, under its own name and in a row array, so filterPage and setFilterPage
    // can go through the criteria by index.
    QCheckBox **checks[] = {&FieldFilterCheckBox1, &FieldFilterCheckBox2, &FieldFilterCheckBox3, &FieldFilterCheckBox4};
    QComboBox **fields[] = {&FieldCombo1, &FieldCombo2, &FieldCombo3, &FieldCombo4};
    QComboBox **operators[] = {&OperatorCombo1, &OperatorCombo2, &OperatorCombo3, &OperatorCombo4};
    QLineEdit **texts[] = {&TextEdit1, &TextEdit2, &TextEdit3, &TextEdit4};
    QComboBox **joiners[] = {&Conjunction1, &Conjunction2, &Conjunction3};
    static const char *checkNames[] = {"FieldFilterCheckBox1", "FieldFilterCheckBox2", "FieldFilterCheckBox3",
                                       "FieldFilterCheckBox4"};
    static const char *fieldNames[] = {"FieldCombo1", "FieldCombo2", "FieldCombo3", "FieldCombo4"};
    static const char *operatorNames[] = {"OperatorCombo1", "OperatorCombo2", "OperatorCombo3", "OperatorCombo4"};
    static const char *textNames[] = {"TextEdit1", "TextEdit2", "TextEdit3", "TextEdit4"};
    static const char *joinerNames[] = {"Conjunction1", "Conjunction2", "Conjunction3"};

    auto *criteria = new QGridLayout;
    criteria->setHorizontalSpacing(6);
    criteria->setVerticalSpacing(6);
    criteria->addWidget(new QLabel(QStringLiteral("Field:"), page), 0, 1);
    criteria->addWidget(new QLabel(QStringLiteral("Operator:"), page), 0, 2);
    criteria->addWidget(new QLabel(QStringLiteral("Text:"), page), 0, 3);
    for (size_t k = 0; k < 4; ++k) {
        rowOn_[k] = *checks[k] = named(new QCheckBox(page), checkNames[k]);
        rowField_[k] = *fields[k] = editor::pickList(page, fieldNames[k], kGlobalFilterFields);
        rowOperator_[k] = *operators[k] = editor::pickList(page, operatorNames[k], kFilterOperators);
        rowText_[k] = *texts[k] = named(new QLineEdit(page), textNames[k]);
        // One column caption stands over four rows: each control says which row it is in.
        const QString n = QString::number(k + 1);
        rowOn_[k]->setAccessibleName(QStringLiteral("Use criterion ") + n);
        rowField_[k]->setAccessibleName(QStringLiteral("Field of criterion ") + n);
        rowOperator_[k]->setAccessibleName(QStringLiteral("Operator of criterion ") + n);
        rowText_[k]->setAccessibleName(QStringLiteral("Text of criterion ") + n);
        rowField_[k]->setFixedWidth(110);
        rowOperator_[k]->setFixedWidth(120);
        rowText_[k]->setFixedWidth(200);
        const int r = int(k) + 1;
        criteria->addWidget(rowOn_[k], r, 0);
        criteria->addWidget(rowField_[k], r, 1);
        criteria->addWidget(rowOperator_[k], r, 2);
        criteria->addWidget(rowText_[k], r, 3);
        // Four criteria need only three joiners. The one made at k = 0 stands at the end of the
        // first row and is announced as joining criterion 2, hence k + 2 in its name.
        if (k < 3) {
            conjunction_[k] = *joiners[k] = editor::pickList(page, joinerNames[k], kFilterConjunctions);
            conjunction_[k]->setAccessibleName(QStringLiteral("Joins criterion %1 to those before it").arg(k + 2));
            conjunction_[k]->setFixedWidth(64);
            criteria->addWidget(conjunction_[k], r, 4);
        }
    }
    // Column 5 holds no control and takes the spare width, so the criteria stay together at the
    // left.
    criteria->setColumnStretch(5, 1);

    // The radio buttons have the group box as their common parent, and Qt makes buttons of one
    // parent exclusive, so choosing one clears the others without further code.
    DatesGroup = named(new QGroupBox(QStringLiteral("Dates:"), page), "DatesGroup");
    AllDateTypeCB = named(new QRadioButton(QStringLiteral("All"), DatesGroup), "AllDateTypeCB");
    LastMonthTypeCB = named(new QRadioButton(QStringLiteral("Last Month"), DatesGroup), "LastMonthTypeCB");
    LastWeekTypeCB = named(new QRadioButton(QStringLiteral("Last Week"), DatesGroup), "LastWeekTypeCB");
    LastDayTypeCB = named(new QRadioButton(QStringLiteral("Last 24 hours"), DatesGroup), "LastDayTypeCB");
    // Has no caption because the two date fields in its row serve as one; the accessible name set
    // below stands in for it.
    CustomDateTypeCB = named(new QRadioButton(DatesGroup), "CustomDateTypeCB");
    KSDropDown1 = named(new TKSDropDown(DatesGroup), "KSDropDown1");
    KSDropDown2 = named(new TKSDropDown(DatesGroup), "KSDropDown2");
    CustomDateTypeCB->setAccessibleName(QStringLiteral("Dates from and to"));
    KSDropDown1->lineEdit()->setAccessibleName(QStringLiteral("From date"));
    KSDropDown2->lineEdit()->setAccessibleName(QStringLiteral("To date"));
    KSDropDown1->setFixedWidth(100);
    KSDropDown2->setFixedWidth(100);
    // One choice has to be on from the start, and filterPage also falls back to All when it finds
    // none of the others checked.
    AllDateTypeCB->setChecked(true);
    auto *dates = new QGridLayout(DatesGroup);
    dates->setContentsMargins(10, 6, 10, 8);
    dates->setHorizontalSpacing(8);
    dates->setVerticalSpacing(4);
    dates->addWidget(AllDateTypeCB, 0, 0, 1, 4);
    dates->addWidget(LastMonthTypeCB, 1, 0, 1, 4);
    dates->addWidget(LastWeekTypeCB, 2, 0, 1, 4);
    dates->addWidget(LastDayTypeCB, 3, 0, 1, 4);
    dates->addWidget(CustomDateTypeCB, 4, 0);
    dates->addWidget(KSDropDown1, 4, 1);
    dates->addWidget(new QLabel(QStringLiteral("to:"), DatesGroup), 4, 2);
    dates->addWidget(KSDropDown2, 4, 3);
    dates->setColumnStretch(4, 1);

    ActivateFilteringButton = pushButton(page, "ActivateFilteringButton", "Activate Filtering");
    FilterHelpLabel = named(new QLabel(QString::fromLatin1(kFilterHelp), page), "FilterHelpLabel");
    FilterHelpLabel->setWordWrap(true);
    FilterHelpLabel->setFixedWidth(260);
    auto *activate = new QVBoxLayout;
    activate->setSpacing(10);
    activate->addWidget(ActivateFilteringButton, 0, Qt::AlignLeft);
    activate->addWidget(FilterHelpLabel);
    activate->addStretch(1);

    auto *lower = new QHBoxLayout;
    lower->setSpacing(20);
    lower->addWidget(DatesGroup, 0, Qt::AlignTop);
    lower->addLayout(activate);
    lower->addStretch(1);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(14);
    layout->addLayout(criteria);
    layout->addLayout(lower);
    layout->addStretch(1);
}

void TForm1::buildLogDatabasePage()
{
    QWidget *page = TabSheet4;
    DBNavigator1 = named(new TDBNavigator(page), "DBNavigator1");
    DBNavigator1->setDataSource(DataSource1);
    ResolveIPAddressesButton =
        pushButton(page, "ResolveIPAddressesButton", "Get Host Names for IP Addresses",
                   "Converts the numeric IP addresses of the clients in the database into host names");
    DBGrid1 = named(new QTableView(page), "DBGrid1");
    DBGrid1->setAccessibleName(QStringLiteral("Records of the log database"));
    // Setting a model gives the view a new selection model. wireHandlers connects to that one, so
    // a later change of model would need the connection made again.
    DBGrid1->setModel(DataSource1);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    DBGrid1->setWordWrap(false);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows share one height, which also keeps the limit of kMaxViewRows valid: 33,554,431 rows of
    // 64 pixels make 2,147,483,584, just below 2^31, so a height above 64 pixels would need a
    // smaller limit.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    DBGrid1->verticalHeader()->hide();
    // SizeGridColumns sets the starting widths, and the user can still drag the column borders
    // afterwards.
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    // Lets eventFilter see the grid being shown, when a scroll put off while it was hidden is made
    // up for.
    DBGrid1->installEventFilter(this);

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(DBNavigator1);
    top->addWidget(ResolveIPAddressesButton);
    top->addStretch(1);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
}

void TForm1::applyStartingStates()
{
    // Controls that need a selection start disabled; New and the report name stay usable because
    // they need none. showLogList and showReportLists set most of these again from the state of
    // their controllers. QueriesLB is in the list as well, since it depends on a selected report.
    for (QWidget *w : std::initializer_list<QWidget *>{
             LogUp, LogDown, ReportsByNameUp, ReportsByNameDown, ReportUp, ReportDown, ReportQueriesUp,
             ReportQueriesDown, EditLog, DeleteLog, UpdateLog, OpenLocalDatabaseButton, ReportsByNameRunReport,
             ReportsAdd, ChangeReport, DeleteReport, RunReport, AddQueryToReport, ReportQueryDelete,
             RunReportQueryButton, AllQueriesEdit, AllQueriesDelete, AllQueriesRunQuery, QueriesLB})
        w->setEnabled(false);
    PageControl1->setCurrentIndex(0);
}

void TForm1::wireHandlers()
{
    // The list never sorts itself: row i is definition i. Its current row, moved by mouse or keyboard,
    // is the selection.
    connect(LogLB, &QListWidget::currentRowChanged, this, guardedSlot([this] { LogLBClick(); }));
    // Mouse events of a list arrive at its viewport, not at the list, so the filter goes there.
    // The list's own double-click signal needs an entry under the pointer and would miss the empty
    // space.
    LogLB->viewport()->installEventFilter(this);   // LogLBDblClick
    connect(NewLog, &QPushButton::clicked, this, guardedSlot([this] { NewLogClick(); }));
    connect(EditLog, &QPushButton::clicked, this, guardedSlot([this] { EditLogClick(); }));
    connect(DeleteLog, &QPushButton::clicked, this, guardedSlot([this] { DeleteLogClick(); }));
    connect(LogUp, &QToolButton::clicked, this, guardedSlot([this] { LogUpClick(); }));
    connect(LogDown, &QToolButton::clicked, this, guardedSlot([this] { LogDownClick(); }));
    connect(OpenLocalDatabaseButton, &QPushButton::clicked, this,
            guardedSlot([this] { OpenLocalDatabaseButtonClick(); }));
    AllQueriesView = new QueryListView(AllQueries, AllQueriesLB, BitBtn4, AllQueriesEdit, AllQueriesDelete,
                                       AllQueriesRunQuery, this);
    // These two hooks join the query list and the reports without either knowing the other: the
    // first asks whether a report is selected, the second passes the state of the Add button on to
    // Reports.
    AllQueries.reportSelected = [this] { return Reports.selectedReport() >= 0; };
    AllQueries.setAddQueryToReportEnabled = [this](bool on) { Reports.setAddQueryToReportEnabled(on); };
    // A drop moves an entry as the list's up and down buttons do, with the same mirrors.
    ListDrags = new ListDrag(ScrollUp, this);
    // The move goes to the controller first and the list is then redrawn from it. The report lists
    // below need no redraw here, as Reports has its changed hook for that.
    ListDrags->bind(LogLB, Timer3, [this](int from, int to) {
        logFiles_->page().move(from, to);
        showLogList();
    });
    ListDrags->bind(ReportsLB, Timer1, [this](int from, int to) { Reports.moveReport(from, to); });
    ListDrags->bind(QueriesLB, Timer2, [this](int from, int to) { Reports.moveShownQuery(from, to); });
    // Uses the same move as ReportsLB, because both lists show the one order of reports:
    // showReportLists fills them from the same names.
    ListDrags->bind(ReportsNameLB, Timer4, [this](int from, int to) { Reports.moveReport(from, to); });
    connect(ActivateFilteringButton, &QPushButton::clicked, this, guardedSlot([this] { ActivateFilteringButtonClick(); }));
    connect(ShowReportViewWindow, &QPushButton::clicked, this, guardedSlot([this] { ShowReportViewWindowClick(); }));
    connect(About, &QPushButton::clicked, this, guardedSlot([this] { AboutClick(); }));
    connect(UpdateLog, &QPushButton::clicked, this, guardedSlot([this] { UpdateLogClick(); }));
    connect(DocsButton, &QPushButton::clicked, this, guardedSlot([this] { DocsButtonClick(); }));
    connect(ResolveIPAddressesButton, &QPushButton::clicked, this,
            guardedSlot([this] { ResolveIPAddressesButtonClick(); }));

    // The Filter page loses the focus when it moves from a control on it to one outside it, or when
    // another page is brought up while a control on it had the focus.
    connect(qApp, &QApplication::focusChanged, this, guardedSlot([this](QWidget *old, QWidget *now) {
                // When the whole program loses the focus, now is null and neither branch runs. The
                // flag keeps its value, so switching to another program and back does not count as
                // leaving the page.
                if (within(now, TabSheet3))
                    filterFocusInside_ = true;
                else if (now && within(old, TabSheet3)) {
                    filterFocusInside_ = false;
                    TabSheet3Exit();
                }
            }));
    connect(PageControl1, &QTabWidget::currentChanged, this, guardedSlot([this](int) {
                // Covers a change of page that the focus signal did not report as leaving.
                // Whichever of the two handlers runs first clears the flag, so one departure calls
                // TabSheet3Exit once.
                if (filterFocusInside_ && PageControl1->currentWidget() != TabSheet3) {
                    filterFocusInside_ = false;
                    TabSheet3Exit();
                }
            }));

    // The table model reports three things apart: changed data refreshes the record count, a reset
    // may mean another table and so refreshes the name, and a move of its own makes the grid
    // follow.
    connect(DataSource1, &LogTableModel::dataChange, this, guardedSlot([this] { DataSource1DataChange(); }));
    connect(DataSource1, &QAbstractItemModel::modelReset, this, guardedSlot([this] { showTableName(); }));
    connect(DataSource1, &LogTableModel::currentMoved, this, guardedSlot([this](int row) { followDataSource(row); }));
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guardedSlot([this](const QModelIndex &current, const QModelIndex &) {
                // An invalid index becomes -1, which gridCurrentChanged ignores, so a grid left
                // without a current cell does not move the table.
                gridCurrentChanged(current.isValid() ? current.row() : -1);
            }));
}

void TForm1::FormCreate()
{
    // The runs reach the windows through the output's hooks: the progress window's status line, the
    // GUI's messages at the pump's pace.
    Output.setProgressLabel = [this](const std::string &text) {
        if (ProgressWindow)
            ProgressWindow->Label3->setText(latin1(text));
    };
    // Long runs call this hook to keep the window alive; processEvents also writes the latest
    // stored progress into the windows.
    Output.processMessages = [this] { processEvents(); };
    Output.webAddress = ProductWebAddress;

    // The output hooks are set before the startup, so they are in place for whatever it runs. The
    // home directory is known only once it returns.
    startup_->FormCreate();
    HomeDir = startup_->homeDir();
}

bool TForm1::FormClose() { return startup_->FormClose(); }

// ---- the log table view ----

void TForm1::SizeGridColumns()
{
    if (!Table1.isOpen())
        return;
    // The widths come in column order, one for each grid column that is to be sized; columns past
    // the end of the vector keep the width they have.
    const std::vector<int> widths = gridColumnWidths(Table1);
    for (size_t i = 0; i < widths.size(); ++i)
        DBGrid1->setColumnWidth(int(i), widths[i]);
    // The sizing leaves the table a few records in: the grid still shows it from its first row, with
    // the current record in sight.
    DBGrid1->scrollToTop();
    // A hidden grid cannot scroll properly, so the wish is noted in gridScrollPending_ and
    // eventFilter carries it out when the grid is shown.
    if (DBGrid1->isVisible())
        DBGrid1->scrollTo(DBGrid1->currentIndex());
    else
        gridScrollPending_ = true;
}

void TForm1::DataSource1DataChange()
{
    // Not refreshed during an import or a host-name pass; kept while no table is open.
    if (!session_.Idle() || !Table1.isOpen())
        return;
    // Takes the position from the model rather than the table, because only the model knows of a
    // record being inserted: with 120 records in the table it gives 121. The two counts are the
    // visible records and the total.
    TotalRecNumLabel->setText(
        QString::fromStdString(recordStatusText(DataSource1->recNo(), Table1.count(), Table1.recCount())));
}

void TForm1::gridCurrentChanged(int row)
{
    // While followDataSource sets the grid's current cell the change comes from the model, and
    // passing it back would start another move.
    if (syncingGrid_ || row < 0)
        return;
    DataSource1->moveToRow(row);
}

void TForm1::followDataSource(int row)
{
    // -1 says that no grid row stands for the current record, and the grid then keeps its place.
    // rowCount includes the insert row, so a new record can be followed too.
    if (row < 0 || row >= DataSource1->rowCount())
        return;
    // Setting the current index below signals at once and so calls gridCurrentChanged before the
    // call returns; the flag has to be up for the whole change.
    syncingGrid_ = true;
    const QModelIndex current = DBGrid1->currentIndex();
    // The column is kept, so stepping through records with the navigator moves straight down from
    // the cell the user was in. Without a current cell it starts in column 0.
    const QModelIndex target = DataSource1->index(row, current.isValid() ? current.column() : 0);
    DBGrid1->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    // A grid that is not on screen has no true viewport to scroll in: it scrolls once it is shown.
    if (DBGrid1->isVisible())
        DBGrid1->scrollTo(target);
    else
        gridScrollPending_ = true;
    syncingGrid_ = false;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // A double click anywhere on LogLB, empty space included, edits the selected log.
    if (watched == LogLB->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Exceptions must not pass through Qt's event delivery, so the handler runs under guarded.
        // Returning true then ends the event, and the list does not handle the double click
        // itself.
        guarded([this] { LogLBDblClick(); });
        return true;
    }
    if (watched == DBGrid1 && event->type() == QEvent::Show && gridScrollPending_) {
        // Cleared first, so one request gives one scroll. The event then goes on to the base
        // class, and the grid handles its showing as usual.
        gridScrollPending_ = false;
        DBGrid1->scrollTo(DBGrid1->currentIndex());
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showTableName()
{
    const std::string path = Table1.path();
    const QString name = Table1.isOpen() ? pathText(path) : QString::fromLatin1(kNoDatabase);
    DatabaseNameLabel->setText(name);
    // The label may show the path shortened, so the tooltip carries it in full; with no table open
    // there is nothing to add.
    DatabaseNameLabel->setToolTip(Table1.isOpen() ? name : QString());
}

void TForm1::openLogTable(const std::string &path)
{
    if (session_.refuseWhileBusy())
        return;
    // A copy, taken before the attempt because opening another table can change the path the table
    // reports.
    const std::string previous = Table1.path();
    try {
        Table1.openPath(path);
    } catch (...) {
        // The table open before stays the open one where it can be opened again; the failure of the
        // open is the one reported.
        if (!previous.empty() && (!Table1.isOpen() || Table1.path() != previous)) {
            // A second failure is swallowed here, so the throw at the end of the outer handler
            // passes on the first one. The name and the count are brought up to date before that,
            // as the caller gets no other chance to do it.
            try {
                Table1.openPath(previous);
            } catch (...) {
            }
        }
        showTableName();
        if (!Table1.isOpen())
            TotalRecNumLabel->clear();
        throw;
    }
    showTableName();
    // Reached only after a successful open; the widths are measured from the records of the new
    // table.
    SizeGridColumns();
}

// ---- the "Log Files" page ----

void TForm1::showLogList()
{
    // Changing the list would otherwise signal a new current row, call LogLBClick and lead back
    // into this function. The blocker ends with the function, so later clicks are heard again.
    const QSignalBlocker blocker(LogLB);
    const std::vector<std::string> names = logFiles_->names();
    while (LogLB->count() > int(names.size()))
        delete LogLB->takeItem(LogLB->count() - 1);
    for (size_t i = 0; i < names.size(); ++i) {
        const QString text = latin1(names[i]);
        if (int(i) >= LogLB->count())
            LogLB->addItem(text);
        else if (LogLB->item(int(i))->text() != text)
            LogLB->item(int(i))->setText(text);
    }
    // The selection comes from the controller and not from what the list had, so entries that were
    // added, moved or deleted leave the right one marked. With -1 the highlight has to be cleared
    // as well.
    LogLB->setCurrentRow(int(logFiles_->selected()));
    if (logFiles_->selected() < 0)
        LogLB->clearSelection();
    const bool on = logFiles_->buttonsEnabled();
    for (QWidget *b : std::initializer_list<QWidget *>{EditLog, DeleteLog, UpdateLog, OpenLocalDatabaseButton, LogUp,
                                                       LogDown})
        b->setEnabled(on);
}

void TForm1::LogLBClick()
{
    // The pattern of the log handlers: the controller acts on its own state, then the list is
    // redrawn from it. A selection the controller does not accept is thereby set back on screen.
    logFiles_->LogLBClick(LogLB->currentRow());
    showLogList();
}

void TForm1::LogLBDblClick()
{
    logFiles_->LogLBDblClick();
    showLogList();
}

void TForm1::NewLogClick()
{
    logFiles_->NewLogClick();
    showLogList();
}

void TForm1::EditLogClick()
{
    logFiles_->EditLogClick();
    showLogList();
}

void TForm1::DeleteLogClick()
{
    logFiles_->DeleteLogClick();
    showLogList();
}

void TForm1::LogUpClick()
{
    logFiles_->LogUpClick();
    showLogList();
}

void TForm1::LogDownClick()
{
    logFiles_->LogDownClick();
    showLogList();
}

void TForm1::OpenLocalDatabaseButtonClick() { logFiles_->OpenLocalDatabaseButtonClick(); }

// ---- the global filter ----

CivilDate TForm1::today() const
{
    // The date is taken from the program's clock() and split into plain numbers, as the filter
    // code works on a CivilDate and not on Qt's type.
    const QDate now = clock().today();
    return CivilDate{now.year(), now.month(), now.day()};
}

GlobalFilterPage TForm1::filterPage() const
{
    GlobalFilterPage page;
    // Criteria are copied whether or not they are switched on; the on flag travels with them, and
    // buildGlobalFilter gets the page as it stands. Text is turned into Latin-1 bytes, the form in
    // which the log table keeps it.
    for (size_t k = 0; k < 4; ++k) {
        page.rows[k].on = rowOn_[k]->isChecked();
        page.rows[k].field = latin1Bytes(rowField_[k]->currentText());
        page.rows[k].op = latin1Bytes(rowOperator_[k]->currentText());
        page.rows[k].text = latin1Bytes(rowText_[k]->text());
    }
    for (size_t k = 0; k < 3; ++k)
        page.conjunctions[k] = latin1Bytes(conjunction_[k]->currentText());
    if (LastMonthTypeCB->isChecked())
        page.dates = FilterDates::LastMonth;
    else if (LastWeekTypeCB->isChecked())
        page.dates = FilterDates::LastWeek;
    else if (LastDayTypeCB->isChecked())
        page.dates = FilterDates::LastDay;
    else if (CustomDateTypeCB->isChecked())
        page.dates = FilterDates::Custom;
    else
        page.dates = FilterDates::All;
    page.customFrom = latin1Bytes(KSDropDown1->text());
    page.customTo = latin1Bytes(KSDropDown2->text());
    return page;
}

void TForm1::setFilterPage(const GlobalFilterPage &page)
{
    // The reverse of filterPage. It only fills the controls and does not mark the filter as out of
    // date; a caller that wants the new page applied has to set the session's refilter flag.
    for (size_t k = 0; k < 4; ++k) {
        rowOn_[k]->setChecked(page.rows[k].on);
        setCombo(rowField_[k], page.rows[k].field);
        setCombo(rowOperator_[k], page.rows[k].op);
        rowText_[k]->setText(latin1(page.rows[k].text));
    }
    for (size_t k = 0; k < 3; ++k)
        setCombo(conjunction_[k], page.conjunctions[k]);
    switch (page.dates) {
    case FilterDates::All: AllDateTypeCB->setChecked(true); break;
    case FilterDates::LastMonth: LastMonthTypeCB->setChecked(true); break;
    case FilterDates::LastWeek: LastWeekTypeCB->setChecked(true); break;
    case FilterDates::LastDay: LastDayTypeCB->setChecked(true); break;
    case FilterDates::Custom: CustomDateTypeCB->setChecked(true); break;
    }
    KSDropDown1->setText(latin1(page.customFrom));
    KSDropDown2->setText(latin1(page.customTo));
}

void TForm1::UpdateDatabaseFilter()
{
    // With no table open the flag stays set, so the filter is still due when one is opened. With
    // the flag clear the call costs nothing, and callers can make it freely.
    if (!session_.RefilterNeeded() || !Table1.isOpen())
        return;
    // Cleared before the filter is set and not set again on a syntax error, so a faulty filter is
    // not tried over and over: it is due again once the page is left or the button is pressed.
    session_.setRefilterNeeded(false);
    // Built afresh each time with today's date, since choices such as the last week depend on the
    // day they are applied.
    const GlobalFilter filter = buildGlobalFilter(filterPage(), today());
    QString label = latin1(filter.label);
    try {
        Table1.setFilter(filter.expression);
    } catch (const FilterSyntaxError &) {
        // The table has removed its filter.
        label = latin1(kFilteringOff);
    }
    FilterStatusLabel->setText(label);
}

// Leaving the page applies nothing by itself. It marks the filter as due, and the next call of
// UpdateDatabaseFilter reads the page.
void TForm1::TabSheet3Exit() { session_.setRefilterNeeded(true); }

void TForm1::ActivateFilteringButtonClick()
{
    if (session_.refuseWhileBusy())
        return;
    // Sets the flag by hand because the button has the focus on the page itself, so no departure
    // has marked the filter, and UpdateDatabaseFilter would return without doing anything.
    session_.setRefilterNeeded(true);
    UpdateDatabaseFilter();
}

// ---- host names ----

void TForm1::ResolveIPAddressesButtonClick() { HostNames->ResolveIPAddressesButtonClick(); }

// ---- the documentation and About windows ----

void TForm1::AboutClick()
{
    if (AboutBox)
        AboutBox->exec();
}

void TForm1::DocsButtonClick()
{
    if (DocsBox)
        ShowDocsBox(*DocsBox);
}

// ---- the Report Viewer ----

void TForm1::ShowReportViewWindowClick()
{
    // The qualified name picks the free function; without it the member of the same name would be
    // found first.
    if (ResultsWindow)
        vantrel::ShowReportViewWindowClick(*ResultsWindow);
}

// ---- reports and runs ----

void TForm1::wireReportHandlers()
{
    Reports.changed = [this] { showReportLists(); };
    Reports.selectedQueryDefinition = [this]() -> std::optional<std::string> {
        // The selection is an index into the definitions and may be -1 or out of date, so it is
        // checked against both ends. The name is returned as a copy that does not depend on the
        // list.
        const long row = AllQueries.selected();
        if (row < 0 || size_t(row) >= AllQueries.definitions().size())
            return std::nullopt;
        return AllQueries.definitions().at(size_t(row)).Query.Name;
    };
    const auto onClick = [](QPushButton *button, auto handler) {
        connect(button, &QPushButton::clicked, button, guardedSlot(handler));
    };
    const auto onArrow = [](QToolButton *button, auto handler) {
        connect(button, &QToolButton::clicked, button, guardedSlot(handler));
    };
    // A click on the entry that is already current changes no row and would go unheard, so
    // itemClicked is connected too. A click that does change the row reaches the handler twice
    // with the same number, and the handlers have to bear that.
    const auto onRow = [](QListWidget *list, auto handler) {
        connect(list, &QListWidget::currentRowChanged, list, guardedSlot(handler));
        connect(list, &QListWidget::itemClicked, list, guardedSlot([list, handler] { handler(list->currentRow()); }));
    };
    onRow(ReportsLB, [this](int row) { Reports.ReportsLBClick(row); });
    onRow(ReportsNameLB, [this](int row) { Reports.ReportsNameLBClick(row); });
    onRow(QueriesLB, [this](int row) { Reports.QueriesLBClick(row); });
    // This signal comes with changes made by the program as well as by typing; showReportLists
    // blocks it while it writes the name.
    connect(ReportNameEdit, &QLineEdit::textChanged, this,
            guardedSlot([this](const QString &text) { Reports.ReportNameEditChange(latin1Bytes(text)); }));
    onClick(ReportsAdd, [this] { Reports.ReportsAddClick(); });
    onClick(ChangeReport, [this] { Reports.ChangeReportClick(); });
    onClick(DeleteReport, [this] { Reports.DeleteReportClick(HomeDir); });
    onArrow(ReportUp, [this] { Reports.ReportUpClick(); });
    onArrow(ReportDown, [this] { Reports.ReportDownClick(); });
    onArrow(ReportsByNameUp, [this] { Reports.ReportsByNameUpClick(); });
    onArrow(ReportsByNameDown, [this] { Reports.ReportsByNameDownClick(); });
    onArrow(ReportQueriesUp, [this] { Reports.ReportQueriesUpClick(); });
    onArrow(ReportQueriesDown, [this] { Reports.ReportQueriesDownClick(); });
    onClick(AddQueryToReport, [this] { Reports.AddQueryToReportClick(); });
    onClick(ReportQueryDelete, [this] { Reports.ReportQueryDeleteClick(); });

    onClick(RunReport, [this] { Runs.RunReportClick(); });
    onClick(ReportsByNameRunReport, [this] { Runs.ReportsByNameRunReportClick(); });
    onClick(RunReportQueryButton, [this] { Runs.RunReportQueryButtonClick(); });
    onClick(AllQueriesRunQuery, [this] { Runs.AllQueriesRunQueryClick(AllQueriesLB->currentRow()); });
    // Double clicks here need an entry under the pointer, unlike those on LogLB, where empty space
    // counts as well.
    connect(ReportsLB, &QListWidget::itemDoubleClicked, this, guardedSlot([this] { Runs.ReportsLBDblClick(); }));
    connect(ReportsNameLB, &QListWidget::itemDoubleClicked, this,
            guardedSlot([this] { Runs.ReportsNameLBDblClick(); }));
}

void TForm1::showReportLists()
{
    // The four controls would report the changes made below as if the user had made them, and
    // their handlers would call back into Reports in the middle of the redraw.
    const QSignalBlocker b1(ReportsLB), b2(ReportsNameLB), b3(QueriesLB), b4(ReportNameEdit);
    const std::vector<std::string> names = Reports.names();
    showRows(ReportsLB, names, Reports.selectedReport());
    showRows(ReportsNameLB, names, Reports.selectedName());
    showRows(QueriesLB, Reports.shownQueries(), Reports.selectedQuery());
    // Written only when it differs: setText puts the cursor at the end, which would disturb
    // someone typing in the middle of the name.
    if (latin1Bytes(ReportNameEdit->text()) != Reports.reportNameEdit())
        ReportNameEdit->setText(latin1(Reports.reportNameEdit()));
    const ReportControls &c = Reports.controls();
    // The enabled states are decided by Reports alone; this table pairs each flag with its widget,
    // so a new button needs a line here as well as a flag there.
    const std::pair<QWidget *, bool> states[] = {
        {ReportsAdd, c.ReportsAdd}, {ChangeReport, c.ChangeReport}, {DeleteReport, c.DeleteReport},
        {RunReport, c.RunReport}, {ReportUp, c.ReportUp}, {ReportDown, c.ReportDown},
        {AddQueryToReport, c.AddQueryToReport}, {QueriesLB, c.QueriesLB},
        {RunReportQueryButton, c.RunReportQueryButton}, {ReportQueriesUp, c.ReportQueriesUp},
        {ReportQueriesDown, c.ReportQueriesDown}, {ReportQueryDelete, c.ReportQueryDelete},
        {ReportsByNameRunReport, c.ReportsByNameRunReport}, {ReportsByNameUp, c.ReportsByNameUp},
        {ReportsByNameDown, c.ReportsByNameDown}};
    for (const auto &[widget, on] : states)
        widget->setEnabled(on);
}

// The one long operation a run holds; it joins the program's busy state of every long operation.
bool TForm1::beginRun()
{
    // A refused begin must not replace the token of the run under way.
    Session::Token token = session_.begin(Operation::Run, [this] { session_.setRunning(false); });
    // The new token is still a local here, so returning leaves runToken_ as it was. The callback
    // given to begin is how the session can ask the run to stop: it clears the running flag.
    if (!token)
        return false;
    // Kept in a member because the run outlasts this call. The session stays busy until endRun
    // releases the token, so each successful begin needs its endRun.
    runToken_ = std::move(token);
    return true;
}

void TForm1::endRun() { runToken_.release(); }

void TForm1::setGridEnabled(bool enabled) { DBGrid1->setEnabled(enabled); }

void TForm1::showProgress(int64_t maximum)
{
    // The bar counts in int, so large totals are scaled down. A maximum of 5,000,000,000 gives
    // 5,000,000,000 / 2,147,483,647 + 1 = 3 and a range up to 1,666,666,666; a small maximum gives
    // a scale of 1. Adding one keeps the quotient within int and the divisor above zero.
    runProgressScale_ = maximum / std::numeric_limits<int>::max() + 1;
    // -1 means that no position is waiting to be shown; a position left from an earlier run must
    // not reach the new bar.
    runProgress_ = -1;
    if (ProgressWindow) {
        ProgressWindow->Progress1->setRange(0, int(maximum / runProgressScale_));
        ProgressWindow->Progress1->setValue(0);
        ProgressWindow->show();
    }
}

// Only the position the user can see is given to the bar: the last one before the GUI gets its turn.
void TForm1::setProgress(int64_t position) { runProgress_ = position; }

void TForm1::showRunProgress()
{
    // Called at every turn of the pump, also when no run has reported anything since the last one;
    // the bar is then left alone.
    if (runProgress_ < 0)
        return;
    if (ProgressWindow)
        ProgressWindow->Progress1->setValue(int(runProgress_ / runProgressScale_));
    // The position has been shown. Until setProgress stores another, later turns do no work on the
    // bar.
    runProgress_ = -1;
}

void TForm1::hideProgress()
{
    // A position still waiting is dropped, since it would be written into a window no longer on
    // screen.
    runProgress_ = -1;
    if (ProgressWindow)
        ProgressWindow->hide();
}

// ---- the upload windows' side ----

TFTP &TForm1::ftp() { return *FTP1; }

// ---- the update's side ----

FtpTransferStatus &TForm1::transferStatus()
{
    // Before the status window exists the update runs without one.
    struct NoStatus final : FtpTransferStatus {
        void beginRoad(const std::string &, const std::string &) override {}
        void beginDeletion() override {}
        void setTransferKind(const std::string &) override {}
        void hideStatus() override {}
    };
    static NoStatus none;
    return TransferStatus ? *TransferStatus : none;
}

// The given name is not used: the label shows the path of the table that is really open, or that
// there is none.
void TForm1::showDatabaseName(const std::string &) { showTableName(); }

// ---- long passes ----

void TForm1::ImportCLOGFile(const std::string &CLOGPath, const std::string &DBPath)
{
    // The local token holds the busy state until the function is left, also by an exception. The
    // callback lets the session ask the import to stop by setting the cancel flag.
    const Session::Token busy = session_.begin(Operation::Import, [this] { session_.setCancelImport(true); });
    if (!busy)
        return;
    // The qualified name calls the free function that does the import; the plain name would call
    // this member again.
    vantrel::ImportCLOGFile(*this, Table1, CLOGPath, DBPath);
}

void TForm1::processEvents()
{
    // The pump gets the two writers as a step to run before the events, so the windows show the
    // newest count and position at the pump's pace and not at that of the loop reporting them.
    Pump.process([this] {
        showImportCount();
        showRunProgress();
    });
}

void TForm1::showImportProgress()
{
    // A count left over from an earlier import would otherwise appear in the window at the first
    // turn of the pump.
    importCount_.clear();
    if (ImportProgress)
        ImportProgress->show();
}

void TForm1::setImportProgressLabel(const std::string &count)
{
    // Only the count the user can see is written into the label: the last one before the GUI gets
    // its turn.
    importCount_ = count;
}

void TForm1::showImportCount()
{
    // The empty text stands for nothing new, as -1 does for the run's position; it is emptied
    // again below once the count is on screen.
    if (importCount_.empty())
        return;
    if (ImportProgress)
        ImportProgress->Label2->setText(QString::fromStdString(importCount_));
    importCount_.clear();
}

void TForm1::hideImportProgress()
{
    // The last count may have come after the pump's last turn. It is written before hiding, so the
    // label ends on the final number, whereas hideProgress drops its waiting position.
    showImportCount();
    if (ImportProgress)
        ImportProgress->hide();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // While an import or a host-name pass runs, closing is refused without a message; during another
    // long operation it stops the operation and runs again once the operation has unwound.
    if (!session_.requestClose()) {
        event->ignore();
        return;
    }
    // Asked only once the session allows closing. The shutdown can still refuse, and the window
    // then stays open with the program running.
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends the program even when other windows, such as the report viewer, are still open; Qt
    // would otherwise wait for the last of them to close.
    QApplication::quit();
}

} // namespace vantrel
