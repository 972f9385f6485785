#include "ui/main/ProgramCore.h"
#include "ui/main/ProgramWindows.h"
#include "ui/main/TMainForm.h"
#include "ui/widgets/ProgramWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The application's name only: a display name would be appended to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Ovalis"));
    ovalis::ui::loadStandardTranslations();

    // The core is declared before the windows, so every window is gone before it.
    ovalis::ui::ProgramCore core;
    core.Link.setMessagePump([] { QCoreApplication::processEvents(); });
    core.State.DecimalSeparator = ovalis::ui::regionalDecimalSeparator();
    // The main window is built and painted first; the other windows follow its first frame.
    ovalis::ui::ProgramWindows windows(
            core.objects(), ovalis::ui::ProgramWindows::MainWindowFirst{});
    windows.showMainWindowFirst();
    return QApplication::exec();
}
