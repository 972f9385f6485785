// The reference of the start-up benchmark: a window of the main window's size with the same
// kinds of widgets (a menu bar, a table of 9 columns and 18 rows, two charts, labels) and none of
// the program's logic, linked with nothing but Qt Widgets and the chart library, so that it
// starts as a Qt program of that window starts. Started as `startup_reference <pipe fd>`, it
// writes the monotonic time of its first paint into the pipe.

#include "support/FirstPaintWatch.h"
#include "ui/widgets/CustomPlot.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableWidget>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const int pipeFd = std::atoi(argv[1]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QMainWindow window;
    window.resize(699, 640);
    for (const QString &title : {u"Файл"_s, u"Настройки"_s, u"Обработка"_s, u"Помощь"_s}) {
        QMenu *menu = window.menuBar()->addMenu(title);
        for (int k = 1; k <= 6; ++k)
            menu->addAction(title + u" — пункт "_s + QString::number(k));
    }
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);

    auto *table = new QTableWidget(18, 9, central);
    table->setGeometry(140, 8, 551, 325);
    for (int row = 0; row < 18; ++row)
        for (int column = 0; column < 9; ++column)
            table->setItem(row, column,
                    new QTableWidgetItem(
                            column == 0 ? u"Параметр "_s + QString::number(row + 1) : u"—"_s));

    for (int k = 0; k < 2; ++k) {
        auto *chart = new QCustomPlot(central);
        chart->setGeometry(140 + k * 276, 340, 275, 276);
        chart->xAxis->setVisible(false);
        chart->yAxis->setTickLabels(false);
        chart->addGraph()->setData({0.0, 1.0, 2.0}, {0.0, 1.0, 0.5});
    }

    for (int k = 0; k < 20; ++k) {
        auto *label = new QLabel(u"Канал %1: ожидание"_s.arg(k + 1), central);
        label->setGeometry(4, 8 + k * 30, 130, 24);
    }

    ovalis::bench::FirstPaintWatch paint(&window, pipeFd);
    window.show();
    return QApplication::exec();
}
