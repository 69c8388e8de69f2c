#include "announcer.h"
#include "lottery_app.h"

#include <QApplication>
#include <QThreadPool>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include "windows_script_faces.h"
#endif

namespace {

// Handles Qt's messages while QApplication is being constructed. The one fatal message Qt gives
// then is that no window system could be reached (no X11 display, no Wayland compositor, or no
// plugin for the one there is); Qt would abort with a core dump and advice to reinstall, so the
// program says in one line what it needs and fails with status 1 instead. Qt's other messages at
// this point only describe the setting it finds (locale, runtime directory, each plugin it tried)
// and are held back, except debug output, which is off unless someone turned it on.
void explainFailedStart(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    switch (type) {
    case QtFatalMsg:
        std::fputs("lottery: cannot open its window: it needs a graphical desktop (X11 or "
                   "Wayland)\n",
            stderr);
        std::_Exit(EXIT_FAILURE);
    case QtDebugMsg:
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    case QtInfoMsg:
    case QtWarningMsg:
    case QtCriticalMsg:
        return;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The program takes no options: Qt sees the program name only.
    int qtArgc = argc > 0 ? 1 : 0;
    qInstallMessageHandler(explainFailedStart);
    QApplication application(qtArgc, argv);
    qInstallMessageHandler(nullptr);
    // Qt's raster engine strokes large shapes, such as the button's frame, on pool threads, which
    // then wait 30 s for more work. This window paints little and seldom: let them end at once.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    installAccessibleRoles();
#ifdef Q_OS_WIN
    addWindowsScriptFaces();
#endif

    QWidget window;
    LotteryApp app(&window);
    window.show();
    return application.exec();
}
