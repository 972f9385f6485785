#pragma once

#include "catalogue/ModelCatalogue.h"
#include "catalogue/VirtualInstruments.h"
#include "instrument/PerChannel.h"
#include "main/CoreObjects.h"
#include "settings/SetupFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <array>
#include <cstdint>
#include <filesystem>

class QCustomPlot;

namespace ovalis::ui {

class TColorBox;
class ProgramWindows;
class StatusBar;

/// The program's main window: start-up and shut-down, the status line, the display settings in
/// memory and the routines that carry a loaded model into the windows. Closing it ends the
/// program.
class TMainForm : public QMainWindow, public catalogue::ModelLoadSink
{
    Q_OBJECT

public:
    TMainForm(CoreObjects core, ProgramWindows &windows, QWidget *parent = nullptr);

    /// The start-up reset of the shared state; runs once, at the first showing.
    void FormShow();
    /// The deferred start-up behind the progress panel, once, 250 ms after FormShow.
    void Timer3Timer();
    /// The shut-down: link flags down, window state saved.
    void FormClose();

    /// Reads "Setup.txt" into the display settings. A file that cannot be read is reported and
    /// the settings window's initial values are used instead.
    void LoadSetupFile();
    std::filesystem::path setupFilePath() const;

    /// Text into the first status panel, with toMemo 1 also a new memo line; refreshes the
    /// connection indicator with its row of dots.
    void ShowStatusMessage(const QString &text, int toMemo);
    /// Replaces the message window's text by one line, centres the window and shows it.
    void ShowMessageWindow(const QString &text);
    /// Adds one line to the message window's text, centres the window and shows it.
    void AppendMessageWindow(const QString &text);

    /// The capability text of the loaded model, and the parts of the windows that depend on the
    /// impedance module and the scheduler.
    void ShowDeviceConfig() override;
    /// Sets up the editor, service and calibration windows for the loaded model's techniques
    /// and ranges, and the instrument caption.
    void ApplyDeviceConfig() override;

    // What loading a model does to the windows.
    void LayoutSingleChannel() override;
    void LayoutMultiChannel() override;
    void ArrangeMainLayout() override;
    void setInstrumentCaptionHint(std::string_view hint) override;
    void setInstrumentCaptionColour(catalogue::CaptionColour colour) override;
    void setMinChronoStepCaption(double milliseconds) override;
    void setCurrentRangeIndicators(const catalogue::RangeIndicatorTexts &texts) override;
    void setAnalyserVariant(std::int32_t variant) override;
    void closeJobEditors() override;
    void showCapabilitiesWindow() override;
    std::string servicePasswordText() const override;
    std::int32_t instrumentSerialNumber() const override;

    /// Disables every run-control button until the poll enables them as the channels allow.
    void DisableChannelControls();

    void Timer4Timer();
    void Timer5Timer();
    void Timer6Timer();
    void Timer7Timer();
    void Timer8Timer();
    void Timer10Timer();
    void Timer11Timer();
    void ComboBox8Click();
    void ComboBox6Click();
    void Label12Click();
    void Label13Click();
    void BitBtn24Click();
    /// Label6Click and Label7Click: the next virtual model, or the capabilities while connected.
    void Label7Click();
    /// ColorBox1Change..ColorBox8Change: the live window redraws in the new colour.
    void ColorBoxChange();

    // State owned by the main window.
    std::int32_t StartupComplete = 0;
    std::filesystem::path ProgramFolder;
    std::uint8_t FirstConnectionPending = 0;
    std::uint8_t ProcessingView = 0; ///< 0 measurement view, 1 processing view
    std::uint8_t WindowArrangement = 0; ///< 0..3, the next window arrangement
    std::uint8_t FullMainView = 1; ///< 1 full view, 0 compact
    std::uint8_t SingleChannelView = 1;
    std::uint8_t RangeLabelsShown = 1;
    std::uint8_t OscillogramMode = 0;
    std::int32_t ActivityDotCount = 0; ///< 0..5, the dots of the connection indicator
    settings::DisplaySettings Setup; ///< DisplayUnits and AutoUnits
    catalogue::ModelCatalogue Catalogue;
    catalogue::VirtualInstruments VirtualModels;

    // Header.
    QPushButton *BitBtn54; ///< "Подключить"
    QPushButton *BitBtn47; ///< "Отключить"
    QLabel *Label6; ///< "Прибор"
    QLabel *Label7; ///< instrument caption
    QComboBox *ComboBox5; ///< work type
    QPushButton *BitBtn24; ///< settings
    QLabel *Label26; ///< the job the start button runs
    // Live readouts' units.
    QLabel *Label12; ///< potential unit
    QLabel *Label13; ///< current unit
    QLabel *Label46; ///< automatic current unit mark
    QLabel *Label47; ///< automatic potential unit mark
    QComboBox *ComboBox8; ///< quick potential unit list
    QComboBox *ComboBox6; ///< quick current unit list
    // Channel table and its channel controls.
    QTableWidget *StringGrid1;
    // Per channel 1..8: CheckBox[3] is the component CheckBox3, and so on.
    instrument::PerChannel<QCheckBox *> CheckBox{}; ///< channel switched on
    instrument::PerChannel<QRadioButton *> RadioButton{}; ///< active channel
    instrument::PerChannel<TColorBox *> ColorBox{}; ///< channel colour
    QFrame *Panel10; ///< covers the active-channel row in the single-channel layout
    // Oscillograms.
    QFrame *Panel4;
    QCustomPlot *Chart1; ///< potential
    QCustomPlot *Chart2; ///< current
    QFrame *Shape1; ///< mains-interference bar
    std::array<QLabel *, 9> CurrentRangeLabels{}; ///< Label51..Label59, current ranges 1..9
    // Run controls and the on-the-fly panel.
    QPushButton *BitBtn6; ///< stop all
    QFrame *Panel3;
    QPushButton *BitBtn19; ///< "Реверс развертки"
    QPushButton *BitBtn42; ///< "Задать пот-л"
    QPushButton *BitBtn20; ///< "Завершить циклом"
    // Messages.
    QPlainTextEdit *Memo1;
    StatusBar *StatusBar1;
    QFrame *Panel8; ///< start-up progress
    QPlainTextEdit *Memo2;

    QTimer *Timer1;
    QTimer *Timer2;
    QTimer *Timer3;
    QTimer *Timer4;
    QTimer *Timer5;
    QTimer *Timer6;
    QTimer *Timer7;
    QTimer *Timer8;
    QTimer *Timer9;
    QTimer *Timer10;
    QTimer *Timer11;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildHeader(QWidget *central);
    void buildChannelTable(QWidget *central);
    void buildTimers();
    void startupProgress(const QString &line);
    void wait(std::int32_t ms);
    bool startupWait(std::int32_t ms);
    void chooseQuickUnit(QComboBox *list, QLabel *caption, std::size_t line);
    void openQuickUnitList(QComboBox *list);

    // Operations of the parts of the main window built apart; each is called where the start-up
    // and shut-down order needs it.
    void resetSchedulerPlan();
    void resetJobSelection();
    void resetProgrammerSteps();
    void LoadFormsState();
    void SaveFormsState();
    void Timer1Timer();
    void Timer2Timer();
    void Timer9Timer();

    void resetLiveStore();
    void resetStepSummaries();
    void resetDeviceConstants();

    CoreObjects m_core;
    ProgramWindows &m_windows;
    bool m_shown = false;
    bool m_closed = false;
};

} // namespace ovalis::ui
