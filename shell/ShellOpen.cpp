#include "shell/ShellOpen.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "base/Text.h"

namespace vantrel {
namespace {
constexpr int kOpenerWaitMs = 5000;
}

bool ShellOpen(const std::string &target)
{
    if (target.empty())
        return false;
    // The target is one argument, never parsed by a shell; a leading "-" would read as an option.
    QString argument = pathText(target);
    if (argument.startsWith(QLatin1Char('-')))
        argument.prepend(QStringLiteral("./"));

    // An opener that outlives this call belongs to the application, which ends it at the latest.
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({argument});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());

    // The wait runs the event loop, so the windows go on painting and answering meanwhile.
    bool failedToStart = false;
    QEventLoop wait;
    QObject::connect(opener, &QProcess::errorOccurred, &wait, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            wait.quit();
        }
    });
    QObject::connect(opener, &QProcess::finished, &wait, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &wait, &QEventLoop::quit);

    opener->start();
    if (!failedToStart && opener->state() != QProcess::NotRunning) {
        if (QCoreApplication::instance()) {
            timeout.start(kOpenerWaitMs);
            wait.exec();
        } else {
            opener->waitForFinished(kOpenerWaitMs);
        }
    }
    // The loop has ended: what it was waiting for no longer reaches it.
    opener->disconnect(&wait);

    if (failedToStart || opener->error() == QProcess::FailedToStart) {
        delete opener;
        return false;
    }
    if (opener->state() != QProcess::NotRunning) {
        // Some openers stay until the program they started ends: let it run, and tidy up after it.
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return true;
    }
    const bool ok = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    delete opener;
    return ok;
}

} // namespace vantrel
