#include "shell/ShellOpen.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vantrel {
namespace {
constexpr int kOpenerWaitMs = 5000;
}

bool ShellOpen(const std::string &target)
{
    if (target.empty())
        return false;
    // The target is one argument, never parsed by a shell; a leading "-" would read as an option.
    QString argument = QString::fromLocal8Bit(target.data(), qsizetype(target.size()));
    if (argument.startsWith(QLatin1Char('-')))
        argument.prepend(QStringLiteral("./"));

    auto *opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({argument});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start();
    if (!opener->waitForStarted()) {
        delete opener;
        return false;
    }
    if (!opener->waitForFinished(kOpenerWaitMs)) {
        // Some openers stay until the program they started ends: let it run, and tidy up after it.
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return true;
    }
    const bool ok = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    delete opener;
    return ok;
}

} // namespace vantrel
