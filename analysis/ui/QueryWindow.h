#pragma once
// The Query Editor: every field of one query definition as a control on three pages. Created once and
// reused, so its controls keep the values of their last use; New and Edit of the query list fill it and
// read it back (QueryListCommands).
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "analysis/QueryListCommands.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vantrel {

class TFilterWindowSetup;
class TKSDropDown;

class TQueryWindow : public QDialog, public QueryEditor {
    Q_OBJECT
public:
    // listed: the definitions of the "All Queries:" list, for the duplicate-name check;
    // skipQueryNameCheck: the main window's flag that skips it.
    TQueryWindow(const QueryList &listed, bool &skipQueryNameCheck, QWidget *parent = nullptr);

    // True when the close-time checks are to run; only Cancel sets it false.
    bool Validate = true;
    // The Filter Editor, created after this window; "Edit Filter..." shows it.
    TFilterWindowSetup *FilterWindowSetup = nullptr;
    // Opens a page of the documentation window and shows that window.
    std::function<void(const std::string &page)> openHelp;

    QLabel *NameLabel;
    QLineEdit *NameEdit;
    QPushButton *DocsButton;
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *Filters;
    QPushButton *OKButton, *CancelButton;

    // "Query Information"
    QGroupBox *FirstGroup, *SecondGroup, *CountGroup;
    QComboBox *FirstBreakDownCB, *SecondBreakDownCB;
    QCheckBox *FirstOnlyGraphTopCB, *FirstOnlyTableTopCB, *SecondOnlyGraphTopCB, *SecondOnlyTableTopCB;
    QLineEdit *FirstBreakDownMaxGraphEdit, *FirstBreakDownMaxTableEdit;
    QLineEdit *SecondBreakDownMaxGraphEdit, *SecondBreakDownMaxTableEdit;
    QRadioButton *FirstAlphabetCB, *FirstCountCB, *SecondAlphabetCB, *SecondCountCB;
    QComboBox *countTypeCB;

    // "Output/Graph Specifications"
    QGroupBox *OutputGroup, *GraphGroup;
    QCheckBox *OutputTableCB, *OutputGraphCB, *LargeGraphCB, *ThreeDLookCB;
    QLineEdit *HeightEdit, *WidthEdit, *LinkedHeightEdit, *LinkedWidthEdit;
    QRadioButton *LineGraphCB, *BarGraphCB, *PieGraphCB;
    QRadioButton *VerticalCB, *HorizontalCB;
    QRadioButton *StandardCB, *StackedCB, *PercentageStackedCB;

    // "Filters"
    QGroupBox *DatesGroup, *FilterGroup;
    QRadioButton *AllDateTypeCB, *LastMonthTypeCB, *LastWeekTypeCB, *LastDayTypeCB, *CustomDateTypeCB;
    TKSDropDown *KSDropDown1, *KSDropDown2;
    QLabel *FilterStringEdit;
    QPushButton *Button1;

    // The eight number boxes, in the order the close-time checks name them.
    std::array<QLineEdit *, 8> numberBoxes() const;

    // ---- handlers ----
    void Button1Click();
    void KSDropDown2Click();
    void CancelButtonClick();
    void DocsButtonClick();
    // The close-time checks with their messages; true when they refuse the close.
    bool FormClose();

    // ---- QueryEditor ----
    QueryEditorValues values() const override;
    void setValues(const QueryEditorValues &values) override;
    void focusName() override;
    void showFirstPage() override;
    void setValidate(bool validate) override { Validate = validate; }
    bool runModal() override;

    // Every close runs the checks first; a refused close leaves the window open.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildInformationPage();
    void buildOutputPage();
    void buildFiltersPage();
    void setDateBox(TKSDropDown *box, const DateBoxValue &value, std::optional<double> &loaded);

    const QueryList &listed_;
    bool &skipQueryNameCheck_;
    QButtonGroup *firstSort_, *secondSort_, *graphType_, *orientation_, *barStyle_, *dateType_;
    // The stored dates the date boxes were loaded with, while the user has not changed them.
    std::optional<double> fromLoaded_, toLoaded_;
    bool settingDates_ = false;
    bool focusNameOnShow_ = false;
    // The Filter Editor's values while it does not exist.
    FilterEditorValues filterValues_;
};

} // namespace vantrel
