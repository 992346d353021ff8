// main() of the window tests: the program's own application object (with its last net under every
// handler) for the whole program, then GoogleTest. The program's start-up reads and writes its files in
// the current folder and the settings in the configuration folder: both are a temporary folder of this
// process, never the user's.
#include <QDir>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include "shell/ui/Program.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    if (home.isValid()) {
        QDir(home.path()).mkpath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        QDir::setCurrent(home.path());
    }
    vantrel::VantrelApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir::setCurrent(QDir::tempPath());
    return result;
}
