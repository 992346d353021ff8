/*
 * Finds and reads the help pages, and holds the sections menu, the order for printing all sections
 * and the opening of web addresses. Pages are looked up in the help folder of the home directory
 * first and then in the one beside the program, without regard to case. read() and locateLink()
 * both build on that search, but a missing page is an exception in the first and an empty path in
 * the second.
 */
#include "shell/Docs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/Errors.h"
#include "base/Messages.h"
#include "base/Paths.h"
#include "base/Text.h"

namespace vantrel {

// An entry of two nulls is a separator. The size must match the number of entries: with a larger
// one the array would end in null entries, which printAllSectionsPages() would take for
// separators, and it would then add no product pages.
const std::array<SectionItem, 17> kSectionsMenu{{
    {"Table of Contents", "Contents.htm"},
    {nullptr, nullptr},
    {"About Vantrel", "Introduction.htm"},
    {"About Corvale", "aboutCorvale.htm"},
    {nullptr, nullptr},
    {"Logs", "logs.htm"},
    {"Reports", "reports.htm"},
    {"Queries", "queries.htm"},
    {"Get Host Names of IP Addresses", "host.htm"},
    {nullptr, nullptr},
    {"Contact Information", "contact.htm"},
    {nullptr, nullptr},
    {"Corvale LinkCheck", "linkcheck.htm"},
    {"Corvale SiteMap Builder", "sitemap.htm"},
    {"Corvale FormMail", "formmail.htm"},
    {"Corvale PageProof", "pageproof.htm"},
    {"Corvale UpWatch", "upwatch.htm"},
}};

std::vector<std::string> printAllSectionsPages()
{
    // These seven are listed by hand, so a page added to the menu before its last separator is
    // printed only if it is added here too.
    std::vector<std::string> pages{"Contents.htm", "aboutCorvale.htm", "logs.htm", "reports.htm",
                                   "queries.htm",  "host.htm",         "contact.htm"};
    // Then the pages about the other products, in their menu order: the items after the last separator.
    size_t last = 0;
    // The last separator is at index 11, so entries 12 to 16 follow and the list has 12 pages.
    for (size_t i = 0; i < kSectionsMenu.size(); ++i)
        if (!kSectionsMenu[i].caption)
            last = i;
    for (size_t i = last + 1; i < kSectionsMenu.size(); ++i)
        pages.emplace_back(kSectionsMenu[i].page);
    return pages;
}

HelpPages::HelpPages(std::string homeDir, std::string programHelpDir)
    : homeDir_(std::move(homeDir)), programHelpDir_(std::move(programHelpDir))
{
}

std::string HelpPages::homeHelpDir() const { return withSeparator(homeDir_) + "help"; }

std::vector<QString> HelpPages::folders() const
{
    std::vector<QString> out{QDir::cleanPath(pathText(homeHelpDir()))};
    if (!programHelpDir_.empty()) {
        const QString program = QDir::cleanPath(pathText(programHelpDir_));
        // Compared as files and not as text, so that one folder reached by two spellings is not
        // searched twice.
        if (QFileInfo(program) != QFileInfo(out.front()))
            out.push_back(program);
    }
    return out;
}

QString fileInFolderAnyCase(const QString &folder, const QString &name)
{
    // A name with a slash is refused, which keeps the search inside the folder itself.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    const QDir dir(folder);
    const QFileInfo exact(dir.filePath(name));
    // The exact spelling wins over one that differs only in case; "Logs.htm" finds "logs.htm" only
    // if there is no "Logs.htm".
    if (exact.isFile())
        return exact.absoluteFilePath();
    // The listing is sorted, so that of two names that differ only in case the same one wins each time.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(entry);
    return QString();
}

// Folder order counts before spelling: a match in other case in the home folder hides an exact one
// in the program folder.
QString HelpPages::locate(const std::string &page) const
{
    const QString name = pathText(page);
    for (const QString &folder : folders()) {
        const QString found = fileInFolderAnyCase(folder, name);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

HelpPage HelpPages::read(const std::string &page) const
{
    const QString path = locate(page);
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            HelpPage shown{path, file.readAll()};
            // readAll() cannot report a failure itself, so the error state is checked before the
            // content is returned. A page that is found but cannot be read ends in the exception
            // below; the second folder is not tried.
            if (file.error() == QFileDevice::NoError)
                return shown;
        }
    }
    throw FileError("Can't locate file: " + withSeparator(homeHelpDir()) + page);
}

QString HelpPages::locateLink(const QString &target) const
{
    const QFileInfo info(target);
    const QString folder = QDir::cleanPath(info.absolutePath());
    const QString found = fileInFolderAnyCase(folder, info.fileName());
    if (!found.isEmpty())
        return found;
    // A link into one of the help folders may mean a page that exists only in the other, so both
    // are searched. For a link into another folder the result is empty.
    for (const QString &help : folders())
        if (QFileInfo(help) == QFileInfo(folder))
            return locate(pathBytes(info.fileName()));
    return QString();
}

std::string programHelpDir()
{
    // The application directory is known only once there is an application object.
    // HelpPages::folders() leaves out an empty program folder.
    if (!QCoreApplication::instance())
        return std::string();
    return pathBytes(QCoreApplication::applicationDirPath() + QStringLiteral("/help"));
}

void OpenWebPage(const WebOpener &open, const std::string &url)
{
    // An empty opener counts as a failed one, and both lead to the messages.
    if (open && open(url))
        return;
    showMessage("Could not open web browser.");
    showMessage("Go to " + url + "directly in your browser");
}

void VisitWebPage(const WebOpener &open, const std::string &url)
{
    if (open && open(url))
        return;
    showMessage("Could not open web browser.");
    showMessage("Go to " + url);
}

// The print callback gets no page name, so openSection must have made the page current by the time
// it returns.
void PrintAllSections(const std::function<void(const std::string &)> &openSection,
                      const std::function<void()> &printCurrentSection)
{
    for (const std::string &page : printAllSectionsPages()) {
        openSection(page);
        printCurrentSection();
    }
}

} // namespace vantrel
