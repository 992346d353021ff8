#pragma once
// The keys of stats.ini: what start-up reads into the windows and shutdown writes back from them.
//
// Start-up reads every key once, shutdown writes them once, each in the order and under the condition
// below. Keys that shutdown does not write keep the values the file had at start-up, so the IniFile
// read at start-up is the one written at shutdown.
#include <array>
#include <optional>
#include <string>

#include "analysis/GlobalFilter.h"
#include "base/WindowBounds.h"
#include "logs/Dates.h"
#include "logs/UploadContext.h"

namespace vantrel {

class IniFile;

// The pages of the main window, in their order.
enum class MainPage { LogFiles, ReportsQueryBuilder, Filter, LogDatabase };

// One criterion row of the Filter page; field and op are pick indices (-1: nothing picked).
struct FilterRowSettings {
    bool on = false;
    int field = -1;   // into kGlobalFilterFields
    int op = -1;      // into kFilterOperators
    std::string text;
    friend bool operator==(const FilterRowSettings &, const FilterRowSettings &) = default;
};

struct Settings {
    // [MainForm] Top, Left, Width, Height and Status. Read: present when Status is not 0; a bound whose
    // text is not an integer is the current one. Written only when present (the window in its normal
    // state), followed by Status 1; absent, the saved bounds stay as they are.
    std::optional<WindowBounds> mainBounds;

    // [Settings] LastTabSelected: 1, 2 and 3 for the first three pages. Read: any other value gives
    // the Log Files page. Not written while the Log Database page is active.
    MainPage page = MainPage::LogFiles;
    // The five date radios AllDateTypeCB .. CustomDateTypeCB: the one on, or none (all of them 0).
    std::optional<FilterDates> dates = FilterDates::All;
    // KSDropDown1 and KSDropDown2: the edits' texts as shown ("__/__/__" when empty); by default today
    // as MM/DD/YY, since that is the edits' mask.
    std::string fromDate;
    std::string toDate;

    // [Filter] FieldFilterCheckBox1..4, FieldCombo1..4, OperatorCombo1..4, TextEdit1..4 (8-bit text, as
    // the table holds it), and Conjunction1..3 (a pick index into kFilterConjunctions). A pick index
    // outside its list reads as -1.
    std::array<FilterRowSettings, 4> rows;
    std::array<int, 3> conjunctions{-1, -1, -1};

    // [DocsBox] and [ResultsWindow] Top, Left, Width, Height. Read: always present, 0 for a missing key
    // (a Left of 0 means nothing was saved). Written only when present (the window in its normal state).
    std::optional<WindowBounds> docsBounds;
    std::optional<WindowBounds> resultsBounds;
    // [ResultsWindow] ClearBeforeReport.
    bool clearBeforeReport = true;

    // [UploadWindow] USWUploadFileServerEdit, USWUploadDirectoryEdit, USWUploadFileNameEdit,
    // USWUploadUserNameEdit, the texts as the upload window holds them. The password is read from the
    // key USWUploadPasswordEdit that older files hold, and is never written: it belongs in the
    // credential store.
    UploadDefaults upload;

    // [Database] DatabaseName (the folder of the last table, with its trailing separator) and TableName.
    std::string databaseName;
    std::string tableName;

    friend bool operator==(const Settings &, const Settings &) = default;
};

// Every key, in the reading order, with its default: designedMain stands for a bound of the main
// window that does not read, today for the date edits.
Settings readSettings(const IniFile &ini, const WindowBounds &designedMain, const CivilDate &today);

// Every key in the writing order, each under its condition.
void writeSettings(IniFile &ini, const Settings &settings);

// The upload password an older file holds, if any.
std::optional<std::string> legacyUploadPassword(const IniFile &ini);
// Removes that key; for when the credential store has taken the password.
void forgetLegacyUploadPassword(IniFile &ini);

} // namespace vantrel
