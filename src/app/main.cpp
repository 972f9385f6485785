#include "device/DeviceConfig.h"
#include "device/Link.h"
#include "device/SharedState.h"
#include "main/TMainForm.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ovalis::device::SharedState state;
    ovalis::device::DeviceConfig config;
    ovalis::device::Link link(state, config);
    link.setMessagePump([] { QCoreApplication::processEvents(); });

    ovalis::ui::TMainForm mainForm;
    mainForm.show();
    return QApplication::exec();
}
