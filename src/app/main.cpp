#include "lottery_app.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The one fatal message Qt gives while QApplication is being constructed is that no window system
// could be reached (no X11 display, no Wayland compositor, or no plugin for the one there is).
// Qt would abort with a core dump and advice to reinstall; a plain line and status 1 serve the
// user better. Other messages pass on as Qt would print them.
void explainFailedStart(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    std::fputs(
        "lottery: cannot open its window: it needs a graphical desktop (X11 or Wayland)\n", stderr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

int main(int argc, char *argv[])
{
    // The program takes no options: Qt sees the program name only.
    int qtArgc = argc > 0 ? 1 : 0;
    // Qt's account of each platform plugin it tried would add lines to the one above.
    QLoggingCategory::setFilterRules(u"qt.qpa.*=false"_s);
    qInstallMessageHandler(explainFailedStart);
    QApplication application(qtArgc, argv);
    qInstallMessageHandler(nullptr);
    QLoggingCategory::setFilterRules(QString());

    QWidget window;
    LotteryApp app(&window);
    window.show();
    return application.exec();
}
