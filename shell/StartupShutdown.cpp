#include "shell/StartupShutdown.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "analysis/QueriesFile.h"
#include "analysis/ReportsFile.h"
#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/Guard.h"
#include "base/Messages.h"
#include "base/Paths.h"
#include "base/Text.h"

namespace vantrel {

namespace {

// How much of a window must lie on a screen for the user to grab it there.
constexpr int kGrabbable = 40;

bool exists(const std::string &path)
{
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

long long overlap(int a0, int a1, int b0, int b1) { return std::max(0, std::min(a1, b1) - std::max(a0, b0)); }

// Distance between two ranges: 0 when they overlap.
long long gap(int a0, int a1, int b0, int b1) { return a1 < b0 ? b0 - a1 : (b1 < a0 ? a0 - b1 : 0); }

} // namespace

std::optional<std::string> currentDirectory(std::string *why)
{
    std::string buffer(4096, '\0');
    while (true) {
        if (::getcwd(buffer.data(), buffer.size())) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE)
            break;
        buffer.resize(buffer.size() * 2);
    }
    if (why)
        *why = std::strerror(errno);
    return std::nullopt;
}

WindowBounds onNearestScreen(const WindowBounds &b, const std::vector<WindowBounds> &screens)
{
    if (screens.empty())
        return b;
    const int width = std::max(b.Width, 1);
    const int height = std::max(b.Height, 1);
    const WindowBounds *nearest = nullptr;
    long long nearestDistance = 0;
    for (const WindowBounds &s : screens) {
        const long long across = overlap(b.Left, b.Left + width, s.Left, s.Left + s.Width);
        const long long down = overlap(b.Top, b.Top + height, s.Top, s.Top + s.Height);
        if (across >= std::min(width, kGrabbable) && down >= std::min(height, kGrabbable))
            return b;
        const long long dx = gap(b.Left, b.Left + width, s.Left, s.Left + s.Width);
        const long long dy = gap(b.Top, b.Top + height, s.Top, s.Top + s.Height);
        const long long distance = dx * dx + dy * dy;
        if (!nearest || distance < nearestDistance) {
            nearest = &s;
            nearestDistance = distance;
        }
    }
    WindowBounds placed = b;
    placed.Width = std::min(b.Width, nearest->Width);
    placed.Height = std::min(b.Height, nearest->Height);
    placed.Left = std::clamp(b.Left, nearest->Left, nearest->Left + nearest->Width - std::max(placed.Width, 0));
    placed.Top = std::clamp(b.Top, nearest->Top, nearest->Top + nearest->Height - std::max(placed.Height, 0));
    return placed;
}

StartupShutdown::StartupShutdown(StartupShutdownHost &host, const CredentialStore *store, std::string settingsPath)
    : host_(host), store_(store), settingsPath_(std::move(settingsPath))
{
}

// ---- start-up ----

void StartupShutdown::FormCreate()
{
    host_.resetRunFlags();
    std::string why;
    const std::optional<std::string> cwd = currentDirectory(&why);
    if (!cwd) {
        showMessage("The current folder cannot be read (" + why +
                    "). No definitions or settings are loaded, and none will be saved when the program closes.");
        return;
    }
    homeDir_ = *cwd;
    loaded_ = true;
    logsFile_.emplace(homeDir_, store_);

    // Each file on its own: a failure is shown and the next file is still loaded.
    guarded([&] { loadReports(); });
    guarded([&] { loadQueries(); });
    guarded([&] { loadLogs(); });
    guarded([&] { loadSettings(); });
    guarded([&] { openLastTable(); });
}

void StartupShutdown::loadReports()
{
    const std::string setPath = home("stats.set");
    std::vector<std::string> names;
    std::string failure;
    try {
        readReportSetFile(setPath, names);
    } catch (const FileError &e) {
        // The names before the fault are loaded; the file is kept as it is.
        unread_.insert(setPath);
        failure = e.what();
    }
    std::vector<ReportDefinition> reports;
    reports.reserve(names.size());
    std::vector<std::string> failures;
    for (std::string &name : names) {
        ReportDefinition report{std::move(name), {}};
        std::string listPath;
        try {
            listPath = queryListPath(homeDir_, report.name);
            readQueryListFile(listPath, report.queries);
        } catch (const FileError &e) {
            // The report keeps an empty list, so that shutdown can still write the others.
            report.queries.clear();
            if (!listPath.empty())
                unread_.insert(listPath);
            failures.push_back(e.what());
        }
        reports.push_back(std::move(report));
    }
    host_.setReports(std::move(reports));
    if (!failure.empty())
        failures.insert(failures.begin(), failure);
    if (!failures.empty()) {
        std::string text;
        for (const std::string &f : failures)
            text += (text.empty() ? "" : "\n") + f;
        throw FileError(text);
    }
}

void StartupShutdown::loadQueries()
{
    const std::string path = home("Queries.dat");
    QueryList &list = host_.queries();
    list.clear();
    try {
        readQueriesFile(path, list);
    } catch (const FileError &) {
        unread_.insert(path);
        host_.queriesLoaded();
        throw;
    }
    host_.queriesLoaded();
}

void StartupShutdown::loadLogs()
{
    LogList &list = host_.logs();
    list.clear();
    try {
        logsFile_->read(list);
    } catch (const FileError &) {
        unread_.insert(logsFile_->path());
        host_.logsLoaded();
        throw;
    }
    host_.logsLoaded();
}

void StartupShutdown::loadSettings()
{
    ini_ = IniFile::load(settingsPath_);
    if (!ini_.readError().empty())
        unread_.insert(settingsPath_);
    Settings s = readSettings(ini_, host_.designedMainBounds(), host_.today());
    databaseName_ = s.databaseName;
    tableName_ = s.tableName;

    // The upload password: the keyring's entry while it names the same server and user; else what an
    // older settings file holds.
    uploadHeld_ = Held::Unknown;
    if (store_) {
        const CredentialStore::ReadResult r = store_->read(kUploadPasswordKey);
        if (r.status == CredentialStore::Status::Found) {
            uploadHeld_ = Held::Entry;
            uploadEntry_ = r.value;
            if (r.value.server == s.upload.server && r.value.userName == s.upload.userName)
                s.upload.password = r.value.secret;
        } else if (r.status == CredentialStore::Status::NotFound) {
            uploadHeld_ = Held::Nothing;
        }
    }
    host_.applySettings(s);
    if (!ini_.readError().empty())
        throw FileError(ini_.readError());
}

void StartupShutdown::openLastTable()
{
    const std::string path = databaseName_ + tableName_;
    // A table whose file is gone is not opened, silently.
    if (!exists(path))
        return;
    host_.openLastTable(path);
}

// ---- shutdown ----

bool StartupShutdown::FormClose()
{
    host_.setFtpIdle();
    if (!loaded_)
        return true;
    if (!guarded([&] { host_.flushTable(); }))
        return false;
    tellUnreadOnce();
    if (!guarded([&] { saveReports(); }))
        return false;
    if (!guarded([&] { saveQueries(); }))
        return false;
    bool go = false;
    if (!guarded([&] { go = saveLogs(); }) || !go)
        return false;
    if (!guarded([&] { go = saveSettings(); }) || !go)
        return false;
    return true;
}

void StartupShutdown::tellUnreadOnce()
{
    if (unread_.empty() || toldUnread_)
        return;
    toldUnread_ = true;
    std::string list;
    for (const std::string &path : unread_)
        list += "\n" + path;
    showMessage("These files were not read completely when the program started and are left as they are, so "
                "that nothing in them is lost:" + list);
}

void StartupShutdown::saveReports()
{
    const std::string setPath = home("stats.set");
    // A report list that was not read whole is not replaced, nor is any query-list file: a report added
    // again under the name of one that was never read would overwrite that report's list.
    if (unread(setPath))
        return;
    const std::vector<ReportDefinition> reports = host_.reports();
    std::vector<std::string> names;
    names.reserve(reports.size());
    for (const ReportDefinition &r : reports)
        names.push_back(r.name);
    writeReportSetFile(setPath, names);
    // Whether the folder could be made shows in the writes that follow.
    QDir().mkpath(pathText(home("reports")));
    for (const ReportDefinition &r : reports) {
        const std::string path = queryListPath(homeDir_, r.name);
        if (!unread(path))
            writeQueryListFile(path, r.queries);
    }
}

void StartupShutdown::saveQueries()
{
    const std::string path = home("Queries.dat");
    if (!unread(path))
        writeQueriesFile(path, host_.queries());
}

bool StartupShutdown::saveLogs()
{
    if (unread(logsFile_->path()))
        return true;
    const LogList &list = host_.logs();
    try {
        logsFile_->write(list);
    } catch (const CredentialError &e) {
        if (!closeWithoutPasswords(e.what()))
            return false;
        // The file itself never holds the passwords.
        saveAtomically(logsFile_->path(), [&](QIODevice &device) { writeLogRecords(device, list); });
    }
    return true;
}

bool StartupShutdown::closeWithoutPasswords(const std::string &why)
{
    if (withoutPasswords_)
        return true;
    withoutPasswords_ =
        ask(why + "\n\nClose without keeping the passwords? They will have to be typed again at the next start. "
                  "Cancel keeps the window open.");
    return withoutPasswords_;
}

bool StartupShutdown::saveSettings()
{
    Settings s = host_.currentSettings();
    if (const auto table = host_.openTable()) {
        databaseName_ = table->first;
        tableName_ = table->second;
    }
    s.databaseName = databaseName_;
    s.tableName = tableName_;

    // The upload password goes to the keyring; only a changed one is written.
    const StoredCredential wanted{s.upload.server, s.upload.userName, s.upload.password};
    bool taken = false;   // the keyring holds the password now
    std::string why;
    if (!wanted.secret.empty()) {
        if (uploadHeld_ == Held::Entry && uploadEntry_ == wanted) {
            taken = true;
        } else {
            why = store_ ? store_->write(kUploadPasswordKey, wanted) : "The passwords cannot be saved: no keyring is in use.";
            if (why.empty()) {
                uploadHeld_ = Held::Entry;
                uploadEntry_ = wanted;
                taken = true;
            }
        }
    } else if (uploadHeld_ == Held::Entry) {
        // An emptied password removes its entry.
        why = store_ ? store_->remove(kUploadPasswordKey) : "The password cannot be removed: no keyring is in use.";
        if (why.empty())
            uploadHeld_ = Held::Nothing;
    }
    if (!why.empty() && !closeWithoutPasswords(why))
        return false;

    writeSettings(ini_, s);
    // The clear-text key of an older file goes once the keyring has the password, or once the
    // password is emptied.
    if (taken || wanted.secret.empty())
        forgetLegacyUploadPassword(ini_);
    if (!unread(settingsPath_))
        ini_.save(settingsPath_);
    return true;
}

} // namespace vantrel
