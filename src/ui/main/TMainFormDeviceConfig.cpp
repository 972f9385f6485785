/*
 * Puts an instrument's configuration on screen and offers small setters for the parts of the form
 * that depend on the model. ApplyDeviceConfig passes the configuration to the registered views,
 * while ShowDeviceConfig rebuilds the capabilities text, the impedance rows and the list of work
 * types. Both read m_core.Config, so it has to be filled before they are called.
 */
#include "core/catalogue/CapabilityText.h"
#include "core/common/NumericHelpers.h"
#include "core/device/Analyser.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TAboutForm.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/widgets/FormControls.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

void TMainForm::ShowDeviceConfig()
{
    instrument::DeviceConfig &config = m_core.Config;
    device::SharedState &state = m_core.State;
    // The model loader has applied the service access code before it asks for the text.

    bool linkUp = state.LinkUp.load() == 1;
    // Without a link the impedance captions stay as they were.
    if (linkUp) {
        bool impedance = config.ImpedanceModulePresent != 0;
        const QString captions[] = {u"Частота, Гц"_s, u"Re, Ом"_s, u"Im, Ом"_s};
        // Rows 14 to 16 take captions[0] to captions[2], or empty items when there is no module.
        // setItem deletes the item it replaces.
        for (int row = 14; row <= 16; ++row)
            StringGrid1->setItem(
                    row, 0, new QTableWidgetItem(impedance ? captions[row - 14] : QString()));
        m_peers.Live->setImpedanceTitles(impedance);
    }
    QStringList text;
    for (const std::string &line :
            catalogue::CapabilityText(config, linkUp, regionalDecimalSeparator()))
        text.append(fromUtf8(line));
    m_peers.About->setText(text.join(u'\n'));

    resetStepSummaries();

    m_peers.Live->showFirstDcDiagram(config.ImpedanceModulePresent == 1);

    // Filling the list from code changes no job selection: its handler runs on user choices.
    ComboBox5->clear();
    ComboBox5->addItems({u"Единичные режимы"_s, u"Программатор"_s});
    bool scheduler = config.SchedulerOption == 1;
    // eventFilter takes a count above 2 as the sign of this third entry, so another fixed entry in
    // the list would upset its choice of help text.
    if (scheduler)
        ComboBox5->addItem(u"Планировщик"_s);
    ComboBox5->setMaxVisibleItems(ComboBox5->count());
    // With the scheduler, BitBtn20 needs room too: BitBtn19 starts at 42 and is 21 high, so it
    // ends just above BitBtn42 at 64. Without it the two are 25 high and start at 24 and 56.
    BitBtn19->setGeometry(
            BitBtn19->x(), scheduler ? 42 : 24, BitBtn19->width(), scheduler ? 21 : 25);
    BitBtn42->setGeometry(
            BitBtn42->x(), scheduler ? 64 : 56, BitBtn42->width(), scheduler ? 21 : 25);
    BitBtn20->setVisible(scheduler);
    ComboBox5->setCurrentIndex(0);
}

void TMainForm::ApplyDeviceConfig()
{
    const instrument::DeviceConfig &config = m_core.Config;
    Label7->setText(fromUtf8(config.DisplayName));
    for (DeviceConfigView *view : m_peers.ConfigViews)
        view->applyDeviceConfig(config);
}

void TMainForm::resetStepSummaries()
{
    // The step's technique and the three values after it in the record stay.
    for (int ch = 1; ch <= std::min(m_core.Config.ChannelCount, instrument::MaxChannels); ++ch) {
        // Starts from a default StepSummary and copies four fields back, so a field added to the
        // record is cleared unless it is copied here as well.
        m_core.Live.channel(ch)->forEachStep([](device::StepData &step) {
            const device::StepSummary &old = step.Summary;
            device::StepSummary kept;
            kept.Technique = old.Technique;
            kept.WorkTime = old.WorkTime;
            kept.StationaryPotential = old.StationaryPotential;
            kept.StationaryCurrent = old.StationaryCurrent;
            step.Summary = kept;
        });
    }
}

void TMainForm::Label7Click()
{
    VirtualModels.CycleVirtualInstrument();
}

// A string_view need not end in a null character, so its length is passed along.
void TMainForm::setInstrumentCaptionHint(std::string_view hint)
{
    Label7->setToolTip(QString::fromUtf8(hint.data(), static_cast<qsizetype>(hint.size())));
}

void TMainForm::setInstrumentCaptionColour(catalogue::CaptionColour colour)
{
    // Any colour other than Blue falls back to black.
    setTextColour(Label7,
            colour == catalogue::CaptionColour::Blue ? QColor(Qt::blue) : QColor(Qt::black));
}

void TMainForm::setMinChronoStepCaption(double milliseconds)
{
    m_peers.Editor->setMinChronoStepCaption(
            fromUtf8(common::FloatToText(milliseconds, regionalDecimalSeparator())) + u" мс"_s);
}

// The loop is bounded by the labels, so texts must hold at least as many entries.
void TMainForm::setCurrentRangeIndicators(const catalogue::RangeIndicatorTexts &texts)
{
    for (std::size_t k = 0; k < CurrentRangeLabels.size(); ++k)
        CurrentRangeLabels[k]->setText(fromUtf8(texts[k]));
}

void TMainForm::setAnalyserVariant(std::int32_t variant)
{
    m_core.Analyser.AnalyserVariant.store(variant);
}

// BitBtn54Click, ConnectChosenInstrument and BitBtn47Click call this, so these two windows do not
// stay open across a change of instrument.
void TMainForm::closeJobEditors()
{
    m_peers.Editor->window().close();
    m_peers.Programmer->window().close();
}

void TMainForm::showCapabilitiesWindow()
{
    TAboutForm &capabilities = *m_peers.About;
    centreOnPrimaryScreen(capabilities);
    capabilities.show();
}

std::string TMainForm::servicePasswordText() const
{
    return accessCode();
}

std::int32_t TMainForm::instrumentSerialNumber() const
{
    return m_core.Constants.SerialNumberWord;
}

} // namespace ovalis::ui
