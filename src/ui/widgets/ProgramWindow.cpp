#include "ui/widgets/ProgramWindow.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace ovalis::ui {

void prepareWindow(QWidget &window, const QString &instanceName, const QString &caption)
{
    window.setObjectName(instanceName);
    window.setWindowTitle(caption);
    window.setAttribute(Qt::WA_QuitOnClose, false);
}

void centreOnPrimaryScreen(QWidget &window)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect area = screen->geometry();
    QRect frame = window.frameGeometry();
    window.move(area.left() + (area.width() - frame.width()) / 2,
            area.top() + (area.height() - frame.height()) / 2);
}

char regionalDecimalSeparator()
{
    QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 128)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

ProgramWindow::ProgramWindow(const QString &instanceName, const QString &caption, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    prepareWindow(*this, instanceName, caption);
}

} // namespace ovalis::ui
