/*
 * Checks how settings travel between an IniFile and a Settings value, in both directions. Reading
 * is tested by parsing a short text with fixed fallback bounds and a fixed date, then inspecting
 * the fields that a key controls. Writing is tested with one well-filled Settings value, first
 * byte for byte into an empty IniFile, then over the text of an earlier file to see which keys are
 * replaced and which survive. The upload password is the exception in both halves: it can be read
 * from a file, but writing neither adds nor changes its key.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>

#include <functional>

#include "shell/IniFile.h"
#include "shell/Settings.h"

using namespace vantrel;

namespace {

// The order is top, left, width, height. These numbers fill in for main window keys that are
// missing or unusable, and as all four differ, a swapped pair shows up.
const WindowBounds kDesigned{11, 5, 655, 486};
const CivilDate kToday{2026, 12, 26};

// The buffer is opened without the text flag, so the line endings in the result are exactly those
// that write() produced. The returned string is a copy and outlives the buffer.
std::string bytesOf(const IniFile &ini)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ini.write(buffer);
    return buffer.data().toStdString();
}

// Goes through the real parser, so each case covers the file syntax as well as the rule for its
// key.
Settings readText(const std::string &text) { return readSettings(IniFile::parse(text), kDesigned, kToday); }

TEST(Settings, WithoutAFileEveryKeyTakesItsDefault)
{
    const Settings s = readSettings(IniFile(), kDesigned, kToday);
    // An empty optional, not kDesigned: the designed bounds only fill gaps once Status is
    // non-zero.
    EXPECT_FALSE(s.mainBounds);
    EXPECT_EQ(s.page, MainPage::LogFiles);
    EXPECT_EQ(s.dates, FilterDates::All);
    EXPECT_EQ(s.fromDate, "12/26/26");
    EXPECT_EQ(s.toDate, "12/26/26");
    for (const FilterRowSettings &row : s.rows)
        EXPECT_EQ(row, FilterRowSettings{});
    EXPECT_EQ(s.conjunctions, (std::array<int, 3>{-1, -1, -1}));
    // Unlike the main window, these two hold a value even when their sections are missing, namely
    // a default WindowBounds.
    EXPECT_EQ(s.docsBounds, WindowBounds{});
    EXPECT_EQ(s.resultsBounds, WindowBounds{});
    EXPECT_TRUE(s.clearBeforeReport);
    EXPECT_EQ(s.upload.server, "");
    EXPECT_EQ(s.upload.directory, "");
    // The one upload field with a default that is not empty.
    EXPECT_EQ(s.upload.fileName, "report.htm");
    EXPECT_EQ(s.upload.userName, "");
    EXPECT_EQ(s.upload.password, "");
    EXPECT_EQ(s.databaseName, "");
    EXPECT_EQ(s.tableName, "");
}

TEST(Settings, TodayIsMonthDayYearWhateverTheLocale)
{
    // A default-constructed QLocale is a copy of the current default, which is global to the
    // process. It is put back right after the read so that later tests do not run under German
    // rules.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A one-digit month and day also prove the zero padding: January 5 must give 01/05/26, not
    // 1/5/26 or the German 05.01.26.
    const Settings s = readSettings(IniFile(), kDesigned, CivilDate{2026, 1, 5});
    QLocale::setDefault(previous);
    EXPECT_EQ(s.fromDate, "01/05/26");
    EXPECT_EQ(s.toDate, "01/05/26");
}

// ---- each key's reading rule ----

struct ReadCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters and digits.
    const char *name;
    std::string file;
    // A function rather than an expected Settings, so that a case looks only at the fields its
    // keys affect.
    std::function<void(const Settings &)> check;
};

class SettingsReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReadTest, KeyReadsByItsRule)
{
    GetParam().check(readText(GetParam().file));
}

// Bounds fall back one by one: Status=-2 with only Top=1 gives {1, 5, 655, 486}, the last three
// from kDesigned. The date radios are read in the order all, month, week, day, custom, and the
// last one that is on wins, so all, month and week set together give LastWeek. Only the "all"
// radio is on when its key is missing, which is why the case with no radio on has to write its 0
// explicitly.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsReadTest,
    testing::Values(
        ReadCase{"StatusZeroIgnoresTheBounds", "[MainForm]\nStatus=0\nTop=1\nLeft=2\nWidth=3\nHeight=4\n",
                 [](const Settings &s) { EXPECT_FALSE(s.mainBounds); }},
        ReadCase{"StatusOneAppliesTheBounds", "[MainForm]\nTop=1\nLeft=2\nWidth=3\nHeight=4\nStatus=1\n",
                 [](const Settings &s) { EXPECT_EQ(s.mainBounds, (WindowBounds{1, 2, 3, 4})); }},
        ReadCase{"AnyNonZeroStatusCounts", "[MainForm]\nStatus=-2\nTop=1\n",
                 [](const Settings &s) { EXPECT_EQ(s.mainBounds, (WindowBounds{1, 5, 655, 486})); }},
        ReadCase{"StatusNotANumberIsZero", "[MainForm]\nStatus=yes\nTop=1\n",
                 [](const Settings &s) { EXPECT_FALSE(s.mainBounds); }},
        ReadCase{"WidthNotANumberKeepsTheCurrentWidth",
                 "[MainForm]\nStatus=1\nTop=1\nLeft=2\nWidth=wide\nHeight=4\n",
                 [](const Settings &s) { EXPECT_EQ(s.mainBounds, (WindowBounds{1, 2, 655, 4})); }},
        ReadCase{"HugeBoundKeepsTheCurrentOne", "[MainForm]\nStatus=1\nHeight=99999999999\n",
                 [](const Settings &s) { EXPECT_EQ(s.mainBounds, kDesigned); }},
        ReadCase{"TabTwo", "[Settings]\nLastTabSelected=2\n",
                 [](const Settings &s) { EXPECT_EQ(s.page, MainPage::ReportsQueryBuilder); }},
        ReadCase{"TabThree", "[Settings]\nLastTabSelected=3\n",
                 [](const Settings &s) { EXPECT_EQ(s.page, MainPage::Filter); }},
        ReadCase{"TabFourIsLogFiles", "[Settings]\nLastTabSelected=4\n",
                 [](const Settings &s) { EXPECT_EQ(s.page, MainPage::LogFiles); }},
        ReadCase{"TabZeroIsLogFiles", "[Settings]\nLastTabSelected=0\n",
                 [](const Settings &s) { EXPECT_EQ(s.page, MainPage::LogFiles); }},
        ReadCase{"AllRadiosZeroLeaveNoneOn",
                 "[Settings]\nAllDateTypeCB=0\nLastMonthTypeCB=0\nLastWeekTypeCB=0\nLastDayTypeCB=0\n"
                 "CustomDateTypeCB=0\n",
                 [](const Settings &s) { EXPECT_FALSE(s.dates); }},
        ReadCase{"LastRadioOnWins", "[Settings]\nAllDateTypeCB=1\nLastMonthTypeCB=1\nLastWeekTypeCB=1\n",
                 [](const Settings &s) { EXPECT_EQ(s.dates, FilterDates::LastWeek); }},
        ReadCase{"MissingAllStillDefaultsOn", "[Settings]\nLastDayTypeCB=0\n",
                 [](const Settings &s) { EXPECT_EQ(s.dates, FilterDates::All); }},
        ReadCase{"RadioIsOnForAnyNonZero", "[Settings]\nAllDateTypeCB=0\nCustomDateTypeCB=7\n",
                 [](const Settings &s) { EXPECT_EQ(s.dates, FilterDates::Custom); }},
        ReadCase{"DateEditsTakenAsTheyStand", "[Settings]\nKSDropDown1=__/__/__\nKSDropDown2=26.12.26\n",
                 [](const Settings &s) {
                     // Neither text is a date in month/day/year form. Both must survive, because
                     // the edits are restored as text and not parsed.
                     EXPECT_EQ(s.fromDate, "__/__/__");
                     EXPECT_EQ(s.toDate, "26.12.26");
                 }},
        ReadCase{"FieldPickPastItsListIsNothing", "[Filter]\nFieldCombo1=15\nFieldCombo2=14\nFieldCombo3=-2\n",
                 [](const Settings &s) {
                     // Valid picks are 0 to 14, so 15 is one too far and 14 is the last that
                     // counts. Negative numbers other than -1 also end up as -1, meaning no pick.
                     EXPECT_EQ(s.rows[0].field, -1);
                     EXPECT_EQ(s.rows[1].field, 14);
                     EXPECT_EQ(s.rows[2].field, -1);
                 }},
        ReadCase{"OperatorPickPastItsListIsNothing", "[Filter]\nOperatorCombo1=8\nOperatorCombo4=7\n",
                 [](const Settings &s) {
                     // The operator list ends at 7, one pick past it is 8.
                     EXPECT_EQ(s.rows[0].op, -1);
                     EXPECT_EQ(s.rows[3].op, 7);
                 }},
        ReadCase{"ConjunctionPickPastItsListIsNothing", "[Filter]\nConjunction1=2\nConjunction3=1\n",
                 [](const Settings &s) { EXPECT_EQ(s.conjunctions, (std::array<int, 3>{-1, -1, 1})); }},
        ReadCase{"CriteriaRows",
                 "[Filter]\nFieldFilterCheckBox2=1\nFieldCombo2=3\nOperatorCombo2=1\nTextEdit2=a\\r\\nb\n",
                 [](const Settings &s) {
                     // The file holds a backslash followed by a letter, twice, and not real line
                     // breaks. Reading turns the two pairs into CR and LF, so a text of several
                     // lines fits on one line of the file.
                     EXPECT_EQ(s.rows[1], (FilterRowSettings{true, 3, 1, "a\r\nb"}));
                     EXPECT_FALSE(s.rows[0].on);
                 }},
        ReadCase{"SavedLeftOfZeroIsReadAsIs", "[DocsBox]\nTop=30\nLeft=0\nWidth=400\nHeight=300\n",
                 [](const Settings &s) { EXPECT_EQ(s.docsBounds, (WindowBounds{30, 0, 400, 300})); }},
        ReadCase{"ViewerBoundsAndClearChoice",
                 "[ResultsWindow]\nTop=1\nLeft=2\nWidth=3\nHeight=four\nClearBeforeReport=0\n",
                 [](const Settings &s) {
                     // Height=four becomes 0 here, whereas a bad number for the main window keeps
                     // the designed value: this window has no designed bounds to fall back on.
                     EXPECT_EQ(s.resultsBounds, (WindowBounds{1, 2, 3, 0}));
                     EXPECT_FALSE(s.clearBeforeReport);
                 }},
        ReadCase{"UploadFieldsAndTheOlderPassword",
                 "[UploadWindow]\nUSWUploadFileServerEdit=ftp.example.org\nUSWUploadDirectoryEdit=/www/\n"
                 "USWUploadFileNameEdit=\nUSWUploadUserNameEdit=me\nUSWUploadPasswordEdit=secret\n",
                 [](const Settings &s) {
                     EXPECT_EQ(s.upload.server, "ftp.example.org");
                     EXPECT_EQ(s.upload.directory, "/www/");
                     // A key that is present but empty counts as an empty name. The default
                     // report.htm is only for a missing key.
                     EXPECT_EQ(s.upload.fileName, "");
                     EXPECT_EQ(s.upload.userName, "me");
                     EXPECT_EQ(s.upload.password, "secret");
                 }},
        ReadCase{"LastTable", "[Database]\nDatabaseName=/data/logs/\nTableName=site.dbf\n",
                 [](const Settings &s) {
                     EXPECT_EQ(s.databaseName, "/data/logs/");
                     EXPECT_EQ(s.tableName, "site.dbf");
                 }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- writing ----

Settings everyKindOfValue()
{
    // Row 2 is not set below, so it also shows how an untouched row is written: 0, -1, -1 and an
    // empty text.
    Settings s;
    s.mainBounds = WindowBounds{11, 5, 655, 486};
    s.page = MainPage::Filter;
    s.dates = FilterDates::LastDay;
    s.fromDate = "01/02/26";
    s.toDate = "__/__/__";
    s.rows[0] = {true, 0, 2, "index.htm"};
    // Holds the last valid picks, 14 and 7, and a real line break that has to be escaped on
    // writing.
    s.rows[1] = {false, 14, 7, "line\r\nbreak"};
    // The spaces at both ends would be lost without quotes in the file. The single byte E9 is not
    // valid UTF-8, so any conversion of the text on the way would damage it.
    s.rows[3] = {true, -1, -1, " Caf\xE9 "};
    s.conjunctions = {0, 1, -1};
    s.docsBounds = WindowBounds{40, 50, 600, 400};
    // A negative top is a legal position and must not be mistaken for "no value".
    s.resultsBounds = WindowBounds{-10, 20, 640, 480};
    s.clearBeforeReport = false;
    // The user name is in UTF-8, unlike the text of row 3, so both kinds of bytes must pass
    // unchanged. The password is set to prove that it stays out of the file.
    s.upload = UploadDefaults{"ftp.example.org", "/www/stats/", "index.htm", "J\xC3\xBCrgen", "not written"};
    s.databaseName = "/home/user/logs/";
    s.tableName = "site.dbf";
    return s;
}

TEST(Settings, AFirstWriteHasEveryKeyInItsOrder)
{
    IniFile ini;
    writeSettings(ini, everyKindOfValue());
    // The filter keys are grouped by kind and not by row: four check boxes, then four fields, and
    // so on. Status comes after the bounds it governs. Filter page is stored as 3, and LastDay as
    // a single 1 among five radio keys.
    EXPECT_EQ(bytesOf(ini), "[MainForm]\r\nTop=11\r\nLeft=5\r\nWidth=655\r\nHeight=486\r\nStatus=1\r\n"
                            "[Settings]\r\nLastTabSelected=3\r\nAllDateTypeCB=0\r\nLastMonthTypeCB=0\r\n"
                            "LastWeekTypeCB=0\r\nLastDayTypeCB=1\r\nCustomDateTypeCB=0\r\n"
                            "KSDropDown1=01/02/26\r\nKSDropDown2=__/__/__\r\n"
                            "[Filter]\r\nFieldFilterCheckBox1=1\r\nFieldFilterCheckBox2=0\r\n"
                            "FieldFilterCheckBox3=0\r\nFieldFilterCheckBox4=1\r\n"
                            "FieldCombo1=0\r\nFieldCombo2=14\r\nFieldCombo3=-1\r\nFieldCombo4=-1\r\n"
                            "OperatorCombo1=2\r\nOperatorCombo2=7\r\nOperatorCombo3=-1\r\nOperatorCombo4=-1\r\n"
                            "TextEdit1=index.htm\r\nTextEdit2=line\\r\\nbreak\r\nTextEdit3=\r\n"
                            "TextEdit4=\" Caf\xE9 \"\r\n"
                            "Conjunction1=0\r\nConjunction2=1\r\nConjunction3=-1\r\n"
                            "[DocsBox]\r\nTop=40\r\nLeft=50\r\nWidth=600\r\nHeight=400\r\n"
                            "[ResultsWindow]\r\nTop=-10\r\nLeft=20\r\nWidth=640\r\nHeight=480\r\n"
                            "ClearBeforeReport=0\r\n"
                            "[UploadWindow]\r\nUSWUploadFileServerEdit=ftp.example.org\r\n"
                            "USWUploadDirectoryEdit=/www/stats/\r\nUSWUploadFileNameEdit=index.htm\r\n"
                            "USWUploadUserNameEdit=J\xC3\xBCrgen\r\n"
                            "[Database]\r\nDatabaseName=/home/user/logs/\r\nTableName=site.dbf\r\n");
}

TEST(Settings, EveryValueComesBackAndASecondWriteIsByteIdentical)
{
    IniFile first;
    writeSettings(first, everyKindOfValue());
    const std::string bytes = bytesOf(first);

    // The second write goes into the parsed file, not into a new one. Identical bytes then show
    // that existing keys are replaced in place and that quoting and escaping do not pile up.
    IniFile again = IniFile::parse(bytes);
    Settings back = readSettings(again, kDesigned, kToday);
    Settings expected = everyKindOfValue();
    expected.upload.password.clear();   // never written
    EXPECT_EQ(back, expected);

    writeSettings(again, back);
    EXPECT_EQ(bytesOf(again), bytes);
}

struct ConditionCase {
    const char *name;
    // Applied to everyKindOfValue(), so a case names only what differs from it.
    std::function<void(Settings &)> change;
    const char *section;
    const char *key;
    // An empty optional would stand for a key that is absent afterwards.
    std::optional<std::string> value;   // after the write over kPrevious
};

// A file written by an earlier shutdown.
const char *const kPrevious = "[MainForm]\nTop=1\nLeft=2\nWidth=3\nHeight=4\nStatus=1\n"
                              "[Settings]\nLastTabSelected=2\n"
                              "[DocsBox]\nTop=5\nLeft=6\nWidth=7\nHeight=8\n"
                              "[ResultsWindow]\nTop=9\nLeft=10\nWidth=11\nHeight=12\n"
                              "[UploadWindow]\nUSWUploadPasswordEdit=old secret\n";

class SettingsWriteConditionTest : public testing::TestWithParam<ConditionCase> {};

TEST_P(SettingsWriteConditionTest, KeyIsWrittenOnlyUnderItsCondition)
{
    const ConditionCase &c = GetParam();
    Settings s = everyKindOfValue();
    c.change(s);
    IniFile ini = IniFile::parse(kPrevious);
    writeSettings(ini, s);
    // A number from kPrevious means the key was skipped, one from everyKindOfValue() means it was
    // written.
    EXPECT_EQ(ini.value(c.section, c.key), c.value);
}

// Width shows the two outcomes: 655 when the main window has bounds to save, 3 from kPrevious when
// mainBounds is empty. A skipped group is left alone as a whole, so the old Status=1 stays with
// its old bounds. LogDatabase has no tab number and keeps the saved 2. An empty dates value is
// different: it is a real state and writes 0 to the radios.
INSTANTIATE_TEST_SUITE_P(
    Conditions, SettingsWriteConditionTest,
    testing::Values(
        ConditionCase{"NormalMainWindowWritesItsBounds", [](Settings &) {}, "MainForm", "Width", "655"},
        ConditionCase{"MaximisedMainWindowKeepsTheSavedBounds", [](Settings &s) { s.mainBounds.reset(); },
                      "MainForm", "Width", "3"},
        ConditionCase{"MaximisedMainWindowKeepsTheSavedStatus", [](Settings &s) { s.mainBounds.reset(); },
                      "MainForm", "Status", "1"},
        ConditionCase{"LogFilesPageIsOne", [](Settings &s) { s.page = MainPage::LogFiles; }, "Settings",
                      "LastTabSelected", "1"},
        ConditionCase{"LogDatabasePageKeepsTheSavedTab", [](Settings &s) { s.page = MainPage::LogDatabase; },
                      "Settings", "LastTabSelected", "2"},
        ConditionCase{"NoRadioOnWritesAllZero", [](Settings &s) { s.dates.reset(); }, "Settings",
                      "AllDateTypeCB", "0"},
        ConditionCase{"DocsWindowNotNormalKeepsItsBounds", [](Settings &s) { s.docsBounds.reset(); },
                      "DocsBox", "Left", "6"},
        ConditionCase{"ViewerNotNormalKeepsItsBounds", [](Settings &s) { s.resultsBounds.reset(); },
                      "ResultsWindow", "Height", "12"},
        ConditionCase{"ViewerNotNormalStillWritesTheClearChoice", [](Settings &s) { s.resultsBounds.reset(); },
                      "ResultsWindow", "ClearBeforeReport", "0"},
        ConditionCase{"PasswordIsNeverWritten", [](Settings &s) { s.upload.password = "new secret"; },
                      "UploadWindow", "USWUploadPasswordEdit", "old secret"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Settings, NoPasswordKeyInANewFile)
{
    IniFile ini;
    writeSettings(ini, everyKindOfValue());
    EXPECT_FALSE(legacyUploadPassword(ini));
    // Searches the raw bytes as well, so a password key under another name or section would be
    // noticed.
    EXPECT_EQ(bytesOf(ini).find("Password"), std::string::npos);
}

TEST(Settings, OlderPasswordKeyGoesOnlyWhenForgotten)
{
    IniFile ini = IniFile::parse(kPrevious);
    EXPECT_EQ(legacyUploadPassword(ini), "old secret");
    writeSettings(ini, everyKindOfValue());
    // An ordinary write keeps the old key. Removal is a separate step, so that a caller can first
    // make sure the password is stored elsewhere.
    EXPECT_EQ(legacyUploadPassword(ini), "old secret");
    forgetLegacyUploadPassword(ini);
    EXPECT_FALSE(legacyUploadPassword(ini));
    EXPECT_EQ(bytesOf(ini).find("secret"), std::string::npos);
    EXPECT_EQ(readSettings(ini, kDesigned, kToday).upload.password, "");
}

TEST(Settings, ReadingAndWritingBackChangesNothing)
{
    // The file of an earlier run, the log table gone meanwhile: every key goes back as it was read.
    const std::string previous = "[MainForm]\r\nTop=1\r\nLeft=2\r\nWidth=3\r\nHeight=4\r\nStatus=1\r\n"
                                 "[Database]\r\nDatabaseName=/gone/\r\nTableName=old.dbf\r\n";
    IniFile ini = IniFile::parse(previous);
    const Settings s = readSettings(ini, kDesigned, kToday);
    writeSettings(ini, s);
    // Compared after another parse and not by bytes, because the write adds the keys that the
    // short earlier file did not have.
    const IniFile back = IniFile::parse(bytesOf(ini));
    EXPECT_EQ(back.value("Database", "DatabaseName"), "/gone/");
    EXPECT_EQ(back.value("Database", "TableName"), "old.dbf");
    EXPECT_EQ(readSettings(back, kDesigned, kToday), s);
}

} // namespace
