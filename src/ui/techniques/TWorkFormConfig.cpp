/*
 * Fits the editor to a device configuration and offers small setters for captions, the channel
 * display and the value table. applyDeviceConfig stacks the entries of the available techniques,
 * fills the range lists, then collapses the panels and lays them out again.
 */
#include "core/instrument/DeviceConfig.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/RangeLists.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

void TWorkForm::setMinChronoStepCaption(const QString &text)
{
    Label76->setText(text);
}

// With a single channel both labels are hidden and the number is left unchanged.
void TWorkForm::showActiveChannel(bool severalChannels, int channel)
{
    Label111->setVisible(severalChannels);
    Label112->setVisible(severalChannels);
    if (severalChannels)
        Label112->setText(QString::number(channel));
}

// The header row 0 is kept. The table owns the new items and deletes those they replace.
void TWorkForm::resetValueTable()
{
    for (int row = 1; row <= 30; ++row)
        for (int column = 0; column <= 1; ++column)
            StringGrid1->setItem(row, column, new QTableWidgetItem(u"0"_s));
}

void TWorkForm::editProgrammerStep(int step)
{
    showProgrammerStepCaption(step);
    show();
    raise();
}

void TWorkForm::showProgrammerStepCaption(int step)
{
    Label37->setText(u"Шаг программатора N "_s + QString::number(step));
}

void TWorkForm::applyDeviceConfig(const instrument::DeviceConfig &config)
{
    QLineEdit *const entries[] = {
            Edit101, Edit102, Edit103, Edit104, Edit105, Edit106, Edit107, Edit108, Edit38, Edit39};
    // Unavailable entries take no height: if the first and third are offered but not the second,
    // their tops are 66, 81 and 81.
    int top = 66;
    for (std::size_t kind = 1; kind <= std::size(entries); ++kind) {
        QLineEdit *entry = entries[kind - 1];
        bool offered = config.TechniqueAvailable[kind] == 1;
        int height = offered ? 15 : 0;
        entry->setGeometry(entry->x(), top, entry->width(), height);
        entry->setVisible(offered);
        top += height;
    }

    const QStringList currentLabels = currentRangeLabels(config);
    fillRangeList(ComboBox1, potentialRangeLabels(config), false);
    fillRangeList(ComboBox2, currentLabels, false);
    fillRangeList(ComboBox5, currentLabels, false);
    bool floorSelectable = config.AutoRangeFloorSelectable == 1;
    ComboBox5->setVisible(floorSelectable);
    Label6->setVisible(floorSelectable);

    // Without a choice of mode the list is fixed on its first entry.
    if (config.AmplifierModeSelectable != 0) {
        ComboBox4->setEnabled(true);
    } else {
        ComboBox4->setCurrentIndex(0);
        ComboBox4->setEnabled(false);
    }

    // The layout reads these heights, so they are reduced before it runs.
    for (QWidget *panel : {static_cast<QWidget *>(Panel3), static_cast<QWidget *>(Panel4),
                 static_cast<QWidget *>(Chart1)})
        panel->resize(panel->width(), 32);
    LayoutEditorPanels();
}

} // namespace ovalis::ui
