#include "announcer.h"
#include "lottery_app.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    // The program takes no options: Qt sees the program name only.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    installAccessibleRoles();
    QWidget window;
    LotteryApp app(&window);
    window.show();
    return application.exec();
}
