#include "data/OpenDataStore.h"
#include "device/Analyser.h"
#include "device/DeviceConfig.h"
#include "device/DeviceConstants.h"
#include "device/Link.h"
#include "device/LiveDataStore.h"
#include "device/SharedState.h"
#include "main/ProgramWindows.h"
#include "main/TMainForm.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ovalis"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ovalis"));

    // The core objects are declared before the windows, so every window is gone before them.
    ovalis::device::SharedState state;
    ovalis::device::DeviceConfig config;
    ovalis::device::DeviceConstants constants;
    ovalis::device::Link link(state, config);
    link.setMessagePump([] { QCoreApplication::processEvents(); });
    ovalis::device::Analyser analyser(link);
    ovalis::device::LiveDataStore live;
    ovalis::data::OpenDataStore openData;

    ovalis::ui::ProgramWindows windows({state, config, constants, link, analyser, live, openData});
    windows.MainForm->show();
    return QApplication::exec();
}
