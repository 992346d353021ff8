#pragma once
// The rules of the Query Editor and the Filter Editor that need no screen: what their controls hold
// (QueryEditorValues), their design values, what New and Edit put into them, how their values are stored
// into a TQueryRecord (CopyWindowToQuery), the key filters and the close-time checks.
//
// Choices are item or radio positions, -1 when nothing is chosen. Texts are held as characters (QString)
// the way the boxes show them; what is stored is their 8-bit form.
#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/QueryObject.h"

namespace vantrel {

class QueryList;

// The break-down lists: an empty choice, then 15 field names (no Bytes).
inline constexpr std::array<std::string_view, 16> kBreakDownItems{
    "",     "File",   "Directory", "Date", "Month",    "Week",    "DayOfWeek", "Hour",
    "DomExt", "Domain", "User",    "Password", "Time", "Command", "Protocol", "Code"};
inline constexpr std::array<std::string_view, 2> kCountTypeItems{"Hits", "Bytes"};

inline constexpr std::string_view kFilterOnLabel = "Filter On";
inline constexpr std::string_view kFilterOffLabel = "Filter Off";

// The blank text of a date box.
inline constexpr std::string_view kBlankDateBox = "__/__/__";
// The date the to-date box was designed with; the click into its text shows it.
inline QDate designedToDate() { return QDate(1996, 10, 14); }

inline constexpr std::string_view kDuplicateNameMessage =
    "The name you chose already exists. Please choose a different name for the query.";
inline constexpr std::string_view kNoNameMessage = "You need to choose a name for the query.";
inline constexpr std::string_view kGraphSizeMessage = "The width or height of a graph can not be greater than 1500.";
inline constexpr std::string_view kNoFieldMessage = "You need to choose at least one field to query on.";

// A date box's text and, while the user has not changed it, the stored date it was loaded from: an
// untouched box stores that date back bit for bit (so a date it cannot show survives an Edit).
struct DateBoxValue {
    QString text = QString::fromLatin1(kBlankDateBox.data(), qsizetype(kBlankDateBox.size()));
    std::optional<double> loaded;
};

// The Filter Editor's four criterion rows and three joiners.
struct FilterEditorValues {
    std::array<bool, kCriteria> on{};                       // FieldFilterCheckBox1..4
    std::array<int, kCriteria> field{-1, -1, -1, -1};      // FieldCombo1..4
    std::array<int, kCriteria> op{-1, -1, -1, -1};         // OperatorCombo1..4
    std::array<QString, kCriteria> text;                    // TextEdit1..4
    std::array<int, kCriteria - 1> conjunction{-1, -1, -1}; // Conjunction1..3
};

// Every control of the Query Editor that the mapping or the checks read, with its design value.
struct QueryEditorValues {
    QString name;                          // NameEdit
    int firstBreakDown = -1;               // FirstBreakDownCB: position in kBreakDownItems
    int secondBreakDown = -1;              // SecondBreakDownCB
    bool firstOnlyGraphTop = false;        // FirstOnlyGraphTopCB
    bool firstOnlyTableTop = true;         // FirstOnlyTableTopCB
    bool secondOnlyGraphTop = false;
    bool secondOnlyTableTop = true;
    QString firstMaxGraph = QStringLiteral("50");   // FirstBreakDownMaxGraphEdit
    QString firstMaxTable = QStringLiteral("20");   // FirstBreakDownMaxTableEdit
    QString secondMaxGraph = QStringLiteral("50");
    QString secondMaxTable = QStringLiteral("20");
    int firstSort = 1;                     // 0 FirstAlphabetCB, 1 FirstCountCB
    int secondSort = 1;
    int countType = -1;                    // countTypeCB: 0 "Hits", 1 "Bytes"

    bool outputTable = true;               // OutputTableCB
    bool outputGraph = true;               // OutputGraphCB
    QString height = QStringLiteral("500");          // HeightEdit
    QString width = QStringLiteral("500");           // WidthEdit
    bool linkedGraph = false;              // LargeGraphCB
    QString linkedHeight = QStringLiteral("500");    // LinkedHeightEdit
    QString linkedWidth = QStringLiteral("500");     // LinkedWidthEdit
    int graphType = 0;                     // 0 LineGraphCB, 1 BarGraphCB, 2 PieGraphCB
    int orientation = -1;                  // 0 VerticalCB, 1 HorizontalCB
    int barStyle = -1;                     // 0 StandardCB, 1 StackedCB, 2 PercentageStackedCB
    bool threeD = true;                    // ThreeDLookCB

    int dateType = 0;                      // 0 All .. 3 Last 24 hours, 4 the custom range
    DateBoxValue fromDate;                 // KSDropDown1
    DateBoxValue toDate;                   // KSDropDown2
    QString filterLabel = QString::fromLatin1(kFilterOffLabel.data(), qsizetype(kFilterOffLabel.size()));

    FilterEditorValues filter;             // the Filter Editor's controls
};

// "Filter On" when any criterion is on, else "Filter Off".
QString filterLabelFor(const std::array<bool, kCriteria> &on);

// A date box's text for a stored date: MM/DD/YY, or the blank text for a date the box cannot show (not
// finite, or outside 1970-2069).
QString dateBoxText(double storedDate);
// The stored date of a date box's text read as MM/DD/YY ("_" blanks ignored); nothing when it is no date.
std::optional<double> readDateBox(const QString &text);
// A date value of a day.
double dateBoxValue(const QDate &day);

// What New puts into the controls: both dates today, all criteria off, "Filter Off", "All", "Hits", an
// empty name, both outputs on, no linked graph, "Vertical" and "Standard". The rest keeps its value.
void prepareForNew(QueryEditorValues &values, const QDate &today);
// What Edit puts into the controls from a definition. Values outside a list leave the control as the
// mapping says (the choice kept, or nothing chosen).
void loadForEdit(const TQueryRecord &record, QueryEditorValues &values);

// CopyWindowToQuery: the record with every field of the mapping taken from the controls, the others as in
// base. A limit or size box that is no 32-bit whole number, or a date box that is no date, throws
// ConversionError with the conversion message; nothing is returned then.
TQueryRecord CopyWindowToQuery(const QueryEditorValues &values, const TQueryRecord &base);

// The whole number of a box's text (an optional sign and decimal digits that fit 32 bits); throws
// ConversionError "'<text>' is not a valid integer value" otherwise.
int32_t wholeNumberOf(const QString &text);

// The number boxes' key filter: a typed text passes when it is empty (a key without a character),
// holds only digits, or is a control character (backspace, Ctrl+V and the like).
bool numberBoxKeyPasses(const QString &typed);
// The name box takes only characters the stored 8-bit name can hold.
bool fitsStoredName(const QString &text);

// The stored form of a name: its 8-bit text, first 255 characters.
std::string storedName(const QString &name);

// The outcome of the close-time checks: the messages in the order they are shown, then, when a size box
// did not convert, the conversion message for the application's error report. The close is refused when
// there is either.
struct CloseCheckResult {
    std::vector<std::string> messages;
    std::string conversionError;
    bool refused() const { return !messages.empty() || !conversionError.empty(); }
};

// The close-time checks in their order. Empty limit and size boxes are set to "0" in values (when the
// checks get that far). skipNameCheck: SkipQueryNameCheck; validate: the editor's Validate.
CloseCheckResult closeTimeChecks(QueryEditorValues &values, const QueryList &listed, bool skipNameCheck,
                                 bool validate);

} // namespace vantrel
