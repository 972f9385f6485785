// The reference of the start-up benchmark: the least a Qt Widgets program does before its first
// paint (an application object and one empty main window shown), linked with nothing but Qt
// Widgets, so that it starts as any small Qt program starts. Started as
// `startup_reference <pipe fd>`, it writes the monotonic time of its first paint into the pipe.

#include "support/FirstPaintWatch.h"

#include <QMainWindow>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const int pipeFd = std::atoi(argv[1]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QMainWindow window;
    ovalis::bench::FirstPaintWatch paint(&window, pipeFd);
    window.show();
    return QApplication::exec();
}
