/*
 * Ties start-up and shutdown to the live widgets of the main window and the windows made after it.
 * applySettings writes a Settings into the controls and currentSettings reads one back, both
 * through filterControls, so the two directions agree on which index means which control. Values
 * for windows that do not exist yet wait in fields of the main window; currentSettings takes the
 * upload values and the clear flag from the windows themselves once they are there. Window bounds
 * leave through normalBounds and come back through onAScreen.
 */
#include "shell/ui/StartupShutdownBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>
#include <array>

#include "analysis/ui/DateDropDown.h"
#include "analysis/ui/QueryListView.h"
#include "analysis/ui/ResultsWindow.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "logs/FtpClient.h"
#include "logs/ui/UploadSettingsWindow.h"
#include "shell/ui/DocsBox.h"
#include "shell/ui/MainWindow.h"

namespace vantrel {

namespace {

// The main window's designed bounds.
constexpr WindowBounds kDesignedMain{11, 5, 655, 486};

struct FilterControls {
    std::array<QRadioButton *, 5> radios;   // in the order of FilterDates
    std::array<QCheckBox *, 4> on;
    std::array<QComboBox *, 4> field, op;
    std::array<QLineEdit *, 4> text;
    std::array<QComboBox *, 3> conjunction;
};

// Copies pointers, not widgets, so writing through the result changes the live controls even
// though the form is const here. Index k stands for the controls numbered k + 1.
FilterControls filterControls(const TForm1 &f)
{
    return FilterControls{
        {f.AllDateTypeCB, f.LastMonthTypeCB, f.LastWeekTypeCB, f.LastDayTypeCB, f.CustomDateTypeCB},
        {f.FieldFilterCheckBox1, f.FieldFilterCheckBox2, f.FieldFilterCheckBox3, f.FieldFilterCheckBox4},
        {f.FieldCombo1, f.FieldCombo2, f.FieldCombo3, f.FieldCombo4},
        {f.OperatorCombo1, f.OperatorCombo2, f.OperatorCombo3, f.OperatorCombo4},
        {f.TextEdit1, f.TextEdit2, f.TextEdit3, f.TextEdit4},
        {f.Conjunction1, f.Conjunction2, f.Conjunction3},
    };
}

// Runs parallel to FilterControls::radios: entry i is the value that radio i stands for, so a
// change of order in one must be made in the other.
constexpr FilterDates kDateOrder[5] = {FilterDates::All, FilterDates::LastMonth, FilterDates::LastWeek,
                                       FilterDates::LastDay, FilterDates::Custom};

} // namespace

// The fields run top, left, width, height, so y goes before x: a window at x 5, y 11 gives {11, 5,
// ...}.
std::optional<WindowBounds> normalBounds(const QWidget &window)
{
    if (window.isMinimized() || window.isMaximized() || window.isFullScreen())
        return std::nullopt;
    // pos() is the frame's place, size() the inside: restored the same way, the window stays put.
    return WindowBounds{window.pos().y(), window.pos().x(), window.width(), window.height()};
}

WindowBounds onAScreen(const WindowBounds &bounds)
{
    std::vector<WindowBounds> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        // Available geometry leaves out task bars and docks, and on a second screen its origin
        // need not be 0, 0.
        const QRect r = screen->availableGeometry();
        screens.push_back(WindowBounds{r.top(), r.left(), r.width(), r.height()});
    }
    return onNearestScreen(bounds, screens);
}

void placeWindow(QWidget &window, const WindowBounds &bounds)
{
    const WindowBounds b = onAScreen(bounds);
    window.move(b.Left, b.Top);
    window.resize(b.Width, b.Height);
}

void StartupShutdownBinding::resetRunFlags()
{
    form_.session().setIdle(true);
    form_.LastReportFile.clear();
    form_.session().setRefilterNeeded(true);
}

void StartupShutdownBinding::setReports(std::vector<ReportDefinition> reports)
{
    form_.Reports.setReports(std::move(reports));
}

std::vector<ReportDefinition> StartupShutdownBinding::reports() const { return form_.Reports.reports(); }

QueryList &StartupShutdownBinding::queries() { return form_.AllQueries.definitions(); }

void StartupShutdownBinding::queriesLoaded()
{
    form_.AllQueries.reset();
    form_.AllQueriesView->refresh();
}

LogList &StartupShutdownBinding::logs() { return form_.LogFiles().logs(); }

void StartupShutdownBinding::logsLoaded()
{
    form_.LogFiles().LogLBClick(-1);
    form_.showLogList();
}

WindowBounds StartupShutdownBinding::designedMainBounds() const
{
    const std::optional<WindowBounds> now = normalBounds(form_);
    return now ? *now : kDesignedMain;
}

CivilDate StartupShutdownBinding::today() const { return form_.today(); }

void StartupShutdownBinding::applySettings(const Settings &s)
{
    if (s.mainBounds)
        placeWindow(form_, *s.mainBounds);
    form_.PageControl1->setCurrentIndex(int(s.page));

    const FilterControls c = filterControls(form_);
    // Checking one radio of an exclusive group clears the others, so a saved choice needs no
    // clearing first.
    if (s.dates) {
        for (size_t i = 0; i < 5; ++i)
            if (kDateOrder[i] == *s.dates)
                c.radios[i]->setChecked(true);
    } else {
        // None on: a radio of the group cannot be turned off while it is exclusive.
        for (QRadioButton *radio : c.radios) {
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
    }
    form_.KSDropDown1->setText(latin1(s.fromDate));
    form_.KSDropDown2->setText(latin1(s.toDate));
    for (size_t k = 0; k < 4; ++k) {
        c.on[k]->setChecked(s.rows[k].on);
        // A combo box given an index it has no item for ends up with no selection, and
        // currentSettings then reads -1 back.
        c.field[k]->setCurrentIndex(s.rows[k].field);
        c.op[k]->setCurrentIndex(s.rows[k].op);
        c.text[k]->setText(latin1(s.rows[k].text));
    }
    for (size_t k = 0; k < 3; ++k)
        c.conjunction[k]->setCurrentIndex(s.conjunctions[k]);

    // For the windows created next. A Left of 0 means that nothing was saved.
    const auto saved = [](const std::optional<WindowBounds> &b) {
        // Bounds with a Left of 0 pass through unmoved: shifting them onto a screen that starts
        // at, say, x 1920 would give them a Left other than 0, and they would then read as saved.
        // Absent bounds become a default WindowBounds.
        return b && b->Left != 0 ? onAScreen(*b) : b.value_or(WindowBounds{});
    };
    form_.DocsBounds = saved(s.docsBounds);
    form_.ResultsBounds = saved(s.resultsBounds);
    form_.SavedClearBeforeReport = s.clearBeforeReport;
    form_.UploadDefaults = s.upload;
}

Settings StartupShutdownBinding::currentSettings() const
{
    Settings s;
    s.mainBounds = normalBounds(form_);
    // A tab widget without a current page reports -1, which becomes 0; anything above 3 becomes 3,
    // so the cast gets a value from 0 to 3.
    s.page = MainPage(std::clamp(form_.PageControl1->currentIndex(), 0, 3));
    const FilterControls c = filterControls(form_);
    // Stays empty when no radio is on, which applySettings turns back into a group with none
    // checked.
    s.dates.reset();
    for (size_t i = 0; i < 5; ++i)
        if (c.radios[i]->isChecked())
            s.dates = kDateOrder[i];
    s.fromDate = latin1Bytes(form_.KSDropDown1->text());
    s.toDate = latin1Bytes(form_.KSDropDown2->text());
    for (size_t k = 0; k < 4; ++k) {
        s.rows[k].on = c.on[k]->isChecked();
        s.rows[k].field = c.field[k]->currentIndex();
        s.rows[k].op = c.op[k]->currentIndex();
        s.rows[k].text = latin1Bytes(c.text[k]->text());
    }
    for (size_t k = 0; k < 3; ++k)
        s.conjunctions[k] = c.conjunction[k]->currentIndex();

    // The later windows' own controls: what the user last set there is what is kept.
    if (form_.DocsBox)
        s.docsBounds = normalBounds(*form_.DocsBox);
    const TUploadSettingsWindow *upload = nullptr;
    if (form_.ResultsWindow) {
        s.resultsBounds = normalBounds(*form_.ResultsWindow);
        s.clearBeforeReport = form_.ResultsWindow->ClearBeforeReport->isChecked();
        // The cast gives null for a null pointer as well as for another type of window; in both
        // cases, and without a results window, the parked UploadDefaults are kept.
        upload = qobject_cast<const TUploadSettingsWindow *>(form_.ResultsWindow->UploadSettingsWindow);
    } else {
        s.clearBeforeReport = form_.SavedClearBeforeReport;
    }
    s.upload = upload ? upload->values() : form_.UploadDefaults;
    return s;
}

void StartupShutdownBinding::openLastTable(const std::string &path)
{
    form_.openLogTable(path);
    // Raised before the filter update, so that UpdateDatabaseFilter finds the flag set for the
    // table just opened.
    form_.session().setRefilterNeeded(true);
    form_.UpdateDatabaseFilter();
    form_.SizeGridColumns();
}

std::optional<std::pair<std::string, std::string>> StartupShutdownBinding::openTable() const
{
    if (!form_.Table1.isOpen())
        return std::nullopt;
    return std::make_pair(withSeparator(form_.Table1.directory()), form_.Table1.fileName());
}

void StartupShutdownBinding::flushTable() { form_.Table1.flush(); }

void StartupShutdownBinding::setFtpIdle() { form_.FTP1->setAction(ftpIdle); }

} // namespace vantrel
