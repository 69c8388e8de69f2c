#include "announcer.h"
#include "lottery_app.h"

#include <QApplication>
#include <QThreadPool>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define LOTTERY_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOTTERY_LEAK_CHECKED 1
#endif
#endif
#ifdef LOTTERY_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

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

// Ends the process with `status` once the window is gone, leaving Qt's connection to the display
// for the system to close. Qt's Wayland client (of Qt 6.4 and 6.8 alike) may wait for ever
// while it tears its connection down: of its two threads that read the compositor's messages, one
// may quit holding a read that the main thread prepared for it, and the other then waits for that
// read without end. Where the program shared a core with a busy loop, that was nearly one close in
// two: the window had gone, the process stayed. Where leaks are checked, the check runs here, as at
// any other exit.
[[noreturn]] void endWithoutDisplayTeardown(int status)
{
#ifdef LOTTERY_LEAK_CHECKED
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    std::_Exit(status);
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

    const int status = [&application] {
        QWidget window;
        LotteryApp app(&window);
        window.show();
        return application.exec();
    }();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        endWithoutDisplayTeardown(status);
    return status;
}
