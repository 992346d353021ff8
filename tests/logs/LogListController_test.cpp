// The log list page's handlers against a real log table in a temporary folder; the dialog and the main
// window are stood in for by a host that records what it was asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/Errors.h"
#include "base/Text.h"
#include "logs/LogListController.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::RecordedMessages;
using vantrel::test::TempDir;

namespace {

// The dialog answers with `answer` after `fill` has changed its values, as a user would.
class RecordingHost : public LogListHost {
public:
    // Takes a reference to the fixture's pointer, not the controller itself, because the host is
    // built before the controller exists. The pointer is read only when a handler calls back.
    explicit RecordingHost(LogListController *&controller) : controller_(controller) {}

    bool showLogFileSetup() override
    {
        calls.push_back("dialog");
        shownSkipNameCheck = controller_->page().SkipLogNameCheck;
        // Copied before fill runs, so shown holds what the controller put into the dialog and not
        // what the test typed over it.
        shown = controller_->page().dialog;
        // Calling an empty std::function throws, so a test that sets no fill leaves the values as
        // the controller prepared them.
        if (fill)
            fill(controller_->page().dialog);
        // False plays the part of Cancel. The fill has run by then, so a cancelled row also proves
        // that typed values are thrown away.
        return answer;
    }
    void UpdateDatabaseFilter() override { calls.push_back("UpdateDatabaseFilter"); }
    void SizeGridColumns() override { calls.push_back("SizeGridColumns"); }
    void showDatabaseName() override { calls.push_back("showDatabaseName"); }

    std::function<void(LogDialogValues &)> fill;
    bool answer = true;
    std::vector<std::string> calls;
    LogDialogValues shown;
    bool shownSkipNameCheck = false;

private:
    LogListController *&controller_;
};

class LogListControllerTest : public testing::Test {
protected:
    // The body runs once every member is built, so the host's pointer is valid before a test calls
    // its first handler.
    LogListControllerTest() { controllerPtr = &controller; }

    // Appends straight to the controller's list, without the dialog. Each log's file path follows
    // from its name ("A" gets A.dbf in the temporary folder), which lets a test tell later whether
    // name and path stayed together. No file is created.
    void addLogs(std::initializer_list<const char *> names)
    {
        for (const char *name : names) {
            TLogRecord r;
            r.LogName = name;
            r.DatabaseFile = dir.file(std::string(name) + ".dbf");
            controller.logs().append(std::make_unique<TLogObject>(r));
        }
    }

    std::string makeTable(const std::string &path)
    {
        // An EXPECT, since a fatal ASSERT returns without a value and cannot be used in a function
        // that returns a string.
        EXPECT_TRUE(LogTable::create(path));
        return path;
    }

    TempDir dir;
    RecordedMessages messages;
    Session session;
    // Refers to the session's own table, the one the controller works on, so a test can open a
    // table beforehand and look at the outcome afterwards.
    LogTable &table = session.table();
    LogListController *controllerPtr = nullptr;
    RecordingHost host{controllerPtr};
    // Declared last because it is built from the session and the host; members are constructed in
    // the order of declaration.
    LogListController controller{session, host};
};

// ---- New, Edit, Delete and the moves ----

enum class Act { New, NewCancelled, Edit, EditCancelled, DoubleClick, Delete, Up, Down };

// One handler call: the names and selection before it, and those expected after it. A selection of
// -1 means that no log is selected.
struct HandlerRow {
    const char *name;
    std::vector<const char *> before;
    long selected;
    Act act;
    std::vector<std::string> after;
    long selectedAfter;
    bool dialogShown;
};

class LogListHandlerTest : public LogListControllerTest, public testing::WithParamInterface<HandlerRow> {};

TEST_P(LogListHandlerTest, ListAndSelectionAfterTheHandler)
{
    const HandlerRow &row = GetParam();
    for (const char *name : row.before)
        addLogs({name});
    controller.LogLBClick(row.selected);
    // Set for every row, even those that must not open the dialog; if one did, "Typed" would turn
    // up in the list.
    host.fill = [](LogDialogValues &d) {
        d.LogNameEdit = "Typed";
        d.LocalFileLocationEdit = "/srv/typed.dbf";
    };
    switch (row.act) {
    case Act::New: controller.NewLogClick(); break;
    case Act::NewCancelled: host.answer = false; controller.NewLogClick(); break;
    case Act::Edit: controller.EditLogClick(); break;
    case Act::EditCancelled: host.answer = false; controller.EditLogClick(); break;
    case Act::DoubleClick: controller.LogLBDblClick(); break;
    case Act::Delete: controller.DeleteLogClick(); break;
    case Act::Up: controller.LogUpClick(); break;
    case Act::Down: controller.LogDownClick(); break;
    }
    EXPECT_EQ(controller.names(), row.after);
    EXPECT_EQ(controller.selected(), row.selectedAfter);
    // The buttons are expected to follow the selection alone: NewIntoAnEmptyListSelectsNothing
    // ends with one log in the list and the buttons still disabled.
    EXPECT_EQ(controller.buttonsEnabled(), row.selectedAfter >= 0);
    // An empty call list means the dialog never opened, so this also checks that deleting and
    // moving make no calls to the host at all.
    EXPECT_EQ(!host.calls.empty(), row.dialogShown);
    // Moves carry the whole definition, not only its name.
    for (size_t i = 0; i < controller.logs().size(); ++i) {
        // The typed log is skipped because its path is /srv/typed.dbf, which does not follow from
        // its name.
        if (controller.names()[i] != "Typed") {
            EXPECT_EQ(controller.logs().at(i).Log.DatabaseFile, dir.file(controller.names()[i] + ".dbf"));
        }
    }
    EXPECT_TRUE(messages.texts.empty());
}

// A move takes the selection along: Up on index 2 of A, B, C gives A, C, B with index 1 selected,
// which is still C. Delete keeps the index instead: removing B at 1 leaves 1 selected, which is
// now C.
INSTANTIATE_TEST_SUITE_P(
    Handlers, LogListHandlerTest,
    testing::Values(
        HandlerRow{"NewAppendsAndKeepsTheSelection", {"A", "B"}, 0, Act::New, {"A", "B", "Typed"}, 0, true},
        HandlerRow{"NewIntoAnEmptyListSelectsNothing", {}, -1, Act::New, {"Typed"}, -1, true},
        HandlerRow{"NewCancelledAddsNothing", {"A"}, 0, Act::NewCancelled, {"A"}, 0, true},
        HandlerRow{"EditRenamesTheSelectedLog", {"A", "B"}, 1, Act::Edit, {"A", "Typed"}, 1, true},
        HandlerRow{"EditCancelledChangesNothing", {"A", "B"}, 1, Act::EditCancelled, {"A", "B"}, 1, true},
        HandlerRow{"EditWithoutSelectionShowsNoDialog", {"A"}, -1, Act::Edit, {"A"}, -1, false},
        HandlerRow{"DoubleClickEdits", {"A", "B"}, 0, Act::DoubleClick, {"Typed", "B"}, 0, true},
        HandlerRow{"DeleteMiddleSelectsItsFollower", {"A", "B", "C"}, 1, Act::Delete, {"A", "C"}, 1, false},
        HandlerRow{"UpSwapsWithTheOneAbove", {"A", "B", "C"}, 2, Act::Up, {"A", "C", "B"}, 1, false},
        HandlerRow{"DownSwapsWithTheOneBelow", {"A", "B", "C"}, 0, Act::Down, {"B", "A", "C"}, 1, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogListControllerTest, NewChecksTheNameAndEditDoesNot)
{
    addLogs({"A"});
    controller.LogLBClick(0);
    controller.EditLogClick();
    EXPECT_TRUE(host.shownSkipNameCheck);
    EXPECT_EQ(host.shown.LogNameEdit, "A");
    controller.NewLogClick();
    EXPECT_FALSE(host.shownSkipNameCheck);
    EXPECT_EQ(host.shown.LogNameEdit, "");
    // Edit without a selection still sets the flag, as the dialog's Cancel does.
    controller.LogLBClick(-1);
    controller.EditLogClick();
    // Read from the page, because no dialog opens without a selection and shownSkipNameCheck would
    // still hold the value captured for New.
    EXPECT_TRUE(controller.page().SkipLogNameCheck);
}

// ---- Open ----

enum class Target { Good, Missing, NotATable, Folder, Latin1Name };

// An open can fail in two ways: with a message to the user, or with a TableError that leaves the
// handler. No row expects both.
struct OpenRow {
    const char *name;
    Target target;
    bool blocked;
    std::vector<std::string> messages;
    bool raises;
    bool openAfter;          // a table is open afterwards
    bool previousStaysOpen;  // and it is the one open before
    std::vector<std::string> calls;
};

class LogOpenTest : public LogListControllerTest, public testing::WithParamInterface<OpenRow> {};

TEST_P(LogOpenTest, OpensTheSelectedLogsTable)
{
    const OpenRow &row = GetParam();
    const std::string previous = makeTable(dir.file("previous.dbf"));
    // Another table is open before every row, so the test can tell an open that was turned down
    // early from one that had already closed it.
    table.openPath(previous);

    TLogRecord r;
    r.LogName = "Site";
    switch (row.target) {
    case Target::Good: r.DatabaseFile = makeTable(dir.file("site.dbf")); break;
    case Target::Missing: r.DatabaseFile = dir.file("gone.dbf"); break;
    case Target::NotATable:
        r.DatabaseFile = dir.file("text.dbf");
        test::writeFile(r.DatabaseFile, "not a table\n");
        break;
    case Target::Folder:
        // A folder exists under its name, so the handler does not report it as missing; the
        // refusal comes as a TableError.
        r.DatabaseFile = dir.file("folder.dbf");
        std::filesystem::create_directory(r.DatabaseFile);
        break;
    case Target::Latin1Name:
        // The record holds 8-bit text; the file on disk has the platform's encoding of it.
        r.DatabaseFile = dir.file("Caf\xE9.dbf");
        makeTable(pathOfName(r.DatabaseFile));
        break;
    }
    controller.logs().append(std::make_unique<TLogObject>(r));
    controller.LogLBClick(0);
    // Declared outside the if so that the token still exists when the open is tried below.
    Session::Token import;
    if (row.blocked)
        import = session.begin(Operation::Import);

    bool raised = false;
    try {
        // Only TableError is caught; an exception of another type fails the test.
        controller.OpenLocalDatabaseButtonClick();
    } catch (const TableError &) {
        raised = true;
    }
    EXPECT_EQ(raised, row.raises);
    EXPECT_EQ(messages.texts, row.messages);
    EXPECT_EQ(host.calls, row.calls);
    EXPECT_EQ(table.isOpen(), row.openAfter);
    // When no table is left open, neither branch applies and the isOpen check above is all there
    // is to compare.
    if (row.previousStaysOpen) {
        EXPECT_EQ(table.path(), previous);
    } else if (row.openAfter) {
        EXPECT_EQ(table.path(), pathOfName(r.DatabaseFile));
    }
}

// The calls a successful open makes, in this order; the comparison with the host's record is
// exact.
const std::vector<std::string> kOpened = {"UpdateDatabaseFilter", "SizeGridColumns", "showDatabaseName"};

// A missing file or a running import is turned down before the open table is touched, so no host
// call follows. A file the table refuses costs the previous table, and the database name is still
// refreshed to show that.
INSTANTIATE_TEST_SUITE_P(
    Opens, LogOpenTest,
    testing::Values(OpenRow{"GoodTableIsOpenedFilteredAndShown", Target::Good, false, {}, false, true, false, kOpened},
                    OpenRow{"EightBitNameOpensItsFile", Target::Latin1Name, false, {}, false, true, false, kOpened},
                    OpenRow{"MissingFileLeavesThePreviousTableOpen", Target::Missing, false,
                            {"Database does not exist."}, false, true, true, {}},
                    OpenRow{"RefusedFileLeavesNoTableOpen", Target::NotATable, false, {}, true, false, false,
                            {"showDatabaseName"}},
                    OpenRow{"FolderIsRefusedByTheTable", Target::Folder, false, {}, true, false, false,
                            {"showDatabaseName"}},
                    OpenRow{"RefusedWhileAnImportRuns", Target::Good, true,
                            {"Please cancel the current operation first."}, false, true, true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The import is running on purpose: with a log selected it would bring up the message about
// cancelling, so silence here shows that the missing selection ends the handler first.
TEST_F(LogListControllerTest, OpenWithoutSelectionDoesNothing)
{
    addLogs({"A"});
    const Session::Token import = session.begin(Operation::Import);
    controller.OpenLocalDatabaseButtonClick();
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
