#pragma once
// The main window's creation handler (FormCreate: everything kept between runs is loaded) and its close
// handler (FormClose: all of it is written back), apart from the windows, which they reach through
// StartupShutdownHost.
//
// Start-up, in order: the run's flags; the home directory (the current directory's bytes); stats.set
// and each report's query-list file reports/<name>; Queries.dat; logs.dat (the passwords from the
// keyring); stats.ini, whose keys set the windows; the last log table, opened and filtered when its
// file exists. A file that cannot be read completely is reported, the other files are still loaded,
// and shutdown leaves that file as it is (saying so once). When the current directory cannot be read,
// start-up says so and nothing is loaded, nor saved at shutdown.
//
// Shutdown, in order: the FTP component is set idle; the open table's last writes are committed;
// stats.set; the reports folder; each report's query-list file; Queries.dat; logs.dat (the passwords
// to the keyring); stats.ini (the upload password to the keyring). Every file is replaced only once the
// new one is complete. A file that cannot be written stops the shutdown with its message: the files of
// the earlier steps are new, those of the later ones as they were, and the window stays open; the next
// close runs the whole shutdown again. When the keyring cannot take the passwords, the user is asked
// whether to close without keeping them or to keep the window open.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ReportList.h"
#include "base/WindowBounds.h"
#include "logs/CredentialStore.h"
#include "logs/Dates.h"
#include "logs/LogsFile.h"
#include "shell/IniFile.h"
#include "shell/Settings.h"

namespace vantrel {

class QueryList;

// What start-up and shutdown need of the windows.
class StartupShutdownHost {
public:
    virtual ~StartupShutdownHost() = default;

    // Idle := true, LastReportFile := empty, RefilterNeeded := true.
    virtual void resetRunFlags() = 0;

    // ---- the definitions ----
    // The report list (ReportsLB and its mirrors), replaced as a whole; and what it holds now.
    virtual void setReports(std::vector<ReportDefinition> reports) = 0;
    virtual std::vector<ReportDefinition> reports() const = 0;
    // The query definitions of "All Queries:"; queriesLoaded() after start-up has filled them.
    virtual QueryList &queries() = 0;
    virtual void queriesLoaded() = 0;
    // The log definitions of "Log Files:"; logsLoaded() after start-up has filled them.
    virtual LogList &logs() = 0;
    virtual void logsLoaded() = 0;

    // ---- the settings ----
    // The main window's designed bounds, for a bound that does not read; today, for the date edits.
    virtual WindowBounds designedMainBounds() const = 0;
    virtual CivilDate today() const = 0;
    // Sets the main window's bounds, its page and the Filter page's controls, and keeps what the later
    // windows take at their creation (DocsBounds, ResultsBounds, SavedClearBeforeReport,
    // UploadDefaults). The database keys are start-up's own.
    virtual void applySettings(const Settings &settings) = 0;
    // The same keys from the windows' controls as they are now (the database keys left empty).
    virtual Settings currentSettings() const = 0;

    // ---- the log table and the FTP component ----
    // Opens the log table at path, builds and applies the global filter from the Filter page and sizes
    // the grid's columns. Throws when the table cannot be opened.
    virtual void openLastTable(const std::string &path) = 0;
    // The folder (with its trailing separator) and file name of the open table; nothing when none is.
    virtual std::optional<std::pair<std::string, std::string>> openTable() const = 0;
    // Commits the open table's pending writes; throws with the engine's message when that fails.
    virtual void flushTable() = 0;
    // Stops anything the FTP component waits for and leaves it idle.
    virtual void setFtpIdle() = 0;
};

// The current directory's bytes as the system gives them; nothing when it cannot be read (it was
// deleted), with the reason in *why.
std::optional<std::string> currentDirectory(std::string *why = nullptr);

// Bounds (frame position and size) moved, and shrunk where need be, onto the nearest of the screens
// (their available areas) when too little of them lies on any screen to be grabbed; kept as they are
// otherwise, and when there are no screens.
WindowBounds onNearestScreen(const WindowBounds &bounds, const std::vector<WindowBounds> &screens);

// The keyring entry of the manual upload's password (one settings file serves every home directory).
inline constexpr const char *kUploadPasswordKey = "stats.ini upload";

class StartupShutdown {
public:
    // store: the keyring; null when there is none (passwords are then neither read nor kept).
    // settingsPath: where stats.ini lives.
    StartupShutdown(StartupShutdownHost &host, const CredentialStore *store, std::string settingsPath = settingsFilePath());
    StartupShutdown(const StartupShutdown &) = delete;
    StartupShutdown &operator=(const StartupShutdown &) = delete;

    // TForm1.FormCreate. Every failure is shown; none ends the start-up before the files after it are
    // loaded.
    void FormCreate();
    // TForm1.FormClose, once the close may go ahead: true when everything was written (or the user
    // chose to close without keeping the passwords) and the window may close.
    bool FormClose();

    // TForm1.HomeDir: empty when the current directory could not be read.
    const std::string &homeDir() const { return homeDir_; }
    // The files that were not read completely at start-up and are left as they are.
    const std::set<std::string> &unreadFiles() const { return unread_; }

private:
    void loadReports();
    void loadQueries();
    void loadLogs();
    void loadSettings();
    void openLastTable();

    void saveReports();
    void saveQueries();
    // False when the user chose to keep the window open.
    bool saveLogs();
    bool saveSettings();
    // The keyring failed with why: true when the user agrees to close without keeping the passwords.
    bool closeWithoutPasswords(const std::string &why);
    void tellUnreadOnce();

    std::string home(const char *name) const { return homeDir_ + "/" + name; }
    bool unread(const std::string &path) const { return unread_.count(path) != 0; }

    // What the keyring holds for the upload password.
    enum class Held { Unknown, Nothing, Entry };

    StartupShutdownHost &host_;
    const CredentialStore *store_;
    std::string settingsPath_;
    bool loaded_ = false;           // the home directory was read: files are loaded and saved
    std::string homeDir_;
    std::set<std::string> unread_;
    bool toldUnread_ = false;
    bool withoutPasswords_ = false;   // the user chose to close without keeping them
    std::optional<LogsFile> logsFile_;
    IniFile ini_;                   // TForm1.IniFile: read at start-up, written at shutdown
    std::string databaseName_;      // the last table's folder and file name, as read
    std::string tableName_;
    Held uploadHeld_ = Held::Nothing;
    StoredCredential uploadEntry_;  // what the keyring holds, when Held::Entry
};

} // namespace vantrel
