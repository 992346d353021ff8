/*
 * Translates between the ini file's keys and a Settings value, in both directions. readSettings
 * builds the value at start-up, filling in a default for whatever is absent or out of range;
 * writeSettings puts a value back into the same IniFile in memory, and the caller then saves it.
 * Both use the section names and the numbering below, so a key changed on one side must change on
 * the other. The old clear-text password stands apart: it is read and removed here, but not
 * written.
 */
#include "shell/Settings.h"

#include "shell/IniFile.h"

namespace vantrel {

namespace {

constexpr const char *kMainForm = "MainForm";
constexpr const char *kSettings = "Settings";
constexpr const char *kFilter = "Filter";
constexpr const char *kDocsBox = "DocsBox";
constexpr const char *kResultsWindow = "ResultsWindow";
constexpr const char *kUploadWindow = "UploadWindow";
constexpr const char *kDatabase = "Database";

constexpr const char *kPasswordKey = "USWUploadPasswordEdit";

// The radios in their reading and writing order.
constexpr std::array<std::pair<const char *, FilterDates>, 5> kDateRadios{{
    {"AllDateTypeCB", FilterDates::All},
    {"LastMonthTypeCB", FilterDates::LastMonth},
    {"LastWeekTypeCB", FilterDates::LastWeek},
    {"LastDayTypeCB", FilterDates::LastDay},
    {"CustomDateTypeCB", FilterDates::Custom},
}};

// Rows count from 0 in the arrays and from 1 in the file: "TextEdit" with k = 0 gives "TextEdit1".
std::string numbered(const char *key, size_t k) { return key + std::to_string(k + 1); }

// Each bound falls back by itself, so a section holding just Width gives the saved width with the
// default Top, Left and Height.
WindowBounds readBounds(const IniFile &ini, const char *section, const WindowBounds &defaults)
{
    WindowBounds b;
    b.Top = ini.readInteger(section, "Top", defaults.Top);
    b.Left = ini.readInteger(section, "Left", defaults.Left);
    b.Width = ini.readInteger(section, "Width", defaults.Width);
    b.Height = ini.readInteger(section, "Height", defaults.Height);
    return b;
}

void writeBounds(IniFile &ini, const char *section, const WindowBounds &b)
{
    ini.writeInteger(section, "Top", b.Top);
    ini.writeInteger(section, "Left", b.Left);
    ini.writeInteger(section, "Width", b.Width);
    ini.writeInteger(section, "Height", b.Height);
}

// A pick index, -1 when it lies outside a list of size entries.
int readPick(const IniFile &ini, const std::string &key, size_t size)
{
    const int pick = ini.readInteger(kFilter, key, -1);
    return pick >= 0 && size_t(pick) < size ? pick : -1;
}

} // namespace

Settings readSettings(const IniFile &ini, const WindowBounds &designedMain, const CivilDate &today)
{
    Settings s;
    if (ini.readInteger(kMainForm, "Status", 0) != 0)
        s.mainBounds = readBounds(ini, kMainForm, designedMain);

    // The file's number is the page's enum value plus 1. A 4 would be the Log Database page, which
    // is not restored: it falls to the default case.
    switch (ini.readInteger(kSettings, "LastTabSelected", 1)) {
    case 2: s.page = MainPage::ReportsQueryBuilder; break;
    case 3: s.page = MainPage::Filter; break;
    default: s.page = MainPage::LogFiles; break;
    }
    // Turning a radio on turns the others off: the last one on counts.
    s.dates.reset();
    // Only AllDateTypeCB is on by default, so a file with none of the keys gives All. With
    // LastWeekTypeCB=1 alone, All is picked first and LastWeek then replaces it. The reset before
    // the loop lets five zeros read as no choice, since a new Settings starts with All.
    for (const auto &[key, choice] : kDateRadios)
        if (ini.readBool(kSettings, key, choice == FilterDates::All))
            s.dates = choice;
    const std::string todayText = formatMdy(today);
    s.fromDate = ini.readString(kSettings, "KSDropDown1", todayText);
    s.toDate = ini.readString(kSettings, "KSDropDown2", todayText);

    // One loop per key, not per row, keeps the reading order: all four check boxes come before the
    // first FieldCombo.
    for (size_t k = 0; k < 4; ++k)
        s.rows[k].on = ini.readBool(kFilter, numbered("FieldFilterCheckBox", k), false);
    for (size_t k = 0; k < 4; ++k)
        s.rows[k].field = readPick(ini, numbered("FieldCombo", k), kGlobalFilterFields.size());
    for (size_t k = 0; k < 4; ++k)
        s.rows[k].op = readPick(ini, numbered("OperatorCombo", k), kFilterOperators.size());
    for (size_t k = 0; k < 4; ++k)
        s.rows[k].text = ini.readString(kFilter, numbered("TextEdit", k), "");
    for (size_t k = 0; k < 3; ++k)
        s.conjunctions[k] = readPick(ini, numbered("Conjunction", k), kFilterConjunctions.size());

    s.docsBounds = readBounds(ini, kDocsBox, WindowBounds{});
    s.resultsBounds = readBounds(ini, kResultsWindow, WindowBounds{});
    s.clearBeforeReport = ini.readBool(kResultsWindow, "ClearBeforeReport", true);

    const UploadDefaults defaults;
    s.upload.server = ini.readString(kUploadWindow, "USWUploadFileServerEdit", defaults.server);
    s.upload.directory = ini.readString(kUploadWindow, "USWUploadDirectoryEdit", defaults.directory);
    s.upload.fileName = ini.readString(kUploadWindow, "USWUploadFileNameEdit", defaults.fileName);
    s.upload.userName = ini.readString(kUploadWindow, "USWUploadUserNameEdit", defaults.userName);
    // This is the value to fall back on: loadSettings replaces it when the keyring's entry names
    // the same server and user.
    s.upload.password = legacyUploadPassword(ini).value_or(defaults.password);

    s.databaseName = ini.readString(kDatabase, "DatabaseName", "");
    s.tableName = ini.readString(kDatabase, "TableName", "");
    return s;
}

void writeSettings(IniFile &ini, const Settings &s)
{
    // Status 1 makes the next start take these bounds. Without bounds, Status is left alone too,
    // so an earlier saved position still counts.
    if (s.mainBounds) {
        writeBounds(ini, kMainForm, *s.mainBounds);
        ini.writeInteger(kMainForm, "Status", 1);
    }
    // Filter has enum value 2 and is written as 3, so reordering MainPage would change the meaning
    // of saved files. Skipping the Log Database page keeps the number of the page saved before.
    if (s.page != MainPage::LogDatabase)
        ini.writeInteger(kSettings, "LastTabSelected", int(s.page) + 1);
    // All five are written, the zeros too: a stale 1 further down the list would otherwise win at
    // the next reading.
    for (const auto &[key, choice] : kDateRadios)
        ini.writeBool(kSettings, key, s.dates == choice);
    ini.writeString(kSettings, "KSDropDown1", s.fromDate);
    ini.writeString(kSettings, "KSDropDown2", s.toDate);

    for (size_t k = 0; k < 4; ++k)
        ini.writeBool(kFilter, numbered("FieldFilterCheckBox", k), s.rows[k].on);
    for (size_t k = 0; k < 4; ++k)
        ini.writeInteger(kFilter, numbered("FieldCombo", k), s.rows[k].field);
    for (size_t k = 0; k < 4; ++k)
        ini.writeInteger(kFilter, numbered("OperatorCombo", k), s.rows[k].op);
    for (size_t k = 0; k < 4; ++k)
        ini.writeString(kFilter, numbered("TextEdit", k), s.rows[k].text);
    for (size_t k = 0; k < 3; ++k)
        ini.writeInteger(kFilter, numbered("Conjunction", k), s.conjunctions[k]);

    if (s.docsBounds)
        writeBounds(ini, kDocsBox, *s.docsBounds);
    if (s.resultsBounds)
        writeBounds(ini, kResultsWindow, *s.resultsBounds);
    ini.writeString(kUploadWindow, "USWUploadFileServerEdit", s.upload.server);
    ini.writeString(kUploadWindow, "USWUploadDirectoryEdit", s.upload.directory);
    ini.writeString(kUploadWindow, "USWUploadFileNameEdit", s.upload.fileName);
    ini.writeString(kUploadWindow, "USWUploadUserNameEdit", s.upload.userName);
    ini.writeBool(kResultsWindow, "ClearBeforeReport", s.clearBeforeReport);
    ini.writeString(kDatabase, "DatabaseName", s.databaseName);
    ini.writeString(kDatabase, "TableName", s.tableName);
}

std::optional<std::string> legacyUploadPassword(const IniFile &ini) { return ini.value(kUploadWindow, kPasswordKey); }

// Kept apart from writeSettings because the old key may go only once the keyring holds the
// password or the user has emptied it; removed earlier, a failed keyring write would lose it.
// saveSettings calls this before saving the file.
void forgetLegacyUploadPassword(IniFile &ini) { ini.remove(kUploadWindow, kPasswordKey); }

} // namespace vantrel
