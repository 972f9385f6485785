/*
 * Drives the calibration constants side of the window: builds the grids and buttons, and moves
 * constants between cells, instrument and backup files. Texts in the cells are the working copy:
 * cellTexts gathers them, service::valuesForWrite turns them into numbers, and showValues puts
 * numbers back as text. Instrument dialogues pass through runExclusive, which admits one at a time
 * and reports exceptions. A procedure may stop in askReference, where a nested event loop waits
 * for the operator, so other handlers can run in the middle of it. The port is taken from the
 * device thread when the window is shown and given back on closing, or once the running work has
 * ended.
 */
#include "ui/service/TCLForm.h"

#include "core/common/NumericHelpers.h"
#include "core/service/CalibrationBackupFile.h"
#include "core/service/CalibrationMath.h"
#include "ui/service/TCLFormControls.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/RangeLists.h"
#include "ui/widgets/SaveFileName.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using namespace calibration;

namespace {

    // The real headers are hidden and row 0 carries the headings as ordinary cells, so data starts
    // at row 1 with names in column 0 and values in column 1. cellTexts and showValues count on
    // this layout. The 19 rows of 21 pixels take 399 of the 404 pixels of height.
    QTableWidget *constantsGrid(QWidget *parent, const QString &name, int x)
    {
        auto *grid = namedChild<QTableWidget>(parent, name);
        grid->setGeometry(x, 50, 186, 404);
        grid->setRowCount(19);
        grid->setColumnCount(2);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->setColumnWidth(0, 76);
        grid->setColumnWidth(1, 92);
        for (int row = 0; row < 19; ++row)
            grid->setRowHeight(row, 21);
        setTableCell(grid, 0, 0, u"Параметр"_s);
        setTableCell(grid, 0, 1, u"Значение"_s);
        return grid;
    }

} // namespace

// Members are built in the order the class declares them, so m_commands exists before m_session
// receives it. Both build calls must come before connectHandlers, because the widget pointers have
// no value until the widgets are created.
TCLForm::TCLForm(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : ProgramWindow(u"CLForm"_s, u"Калибровки"_s, parent),
      m_core(core),
      m_shell(shell),
      m_commands(core.Link, core.State, core.Config, core.Constants),
      m_session(core.Link, m_commands, core.Config, core.Constants),
      m_bench(core.Link)
{
    setDesignedSize(QSize(1604, 500));
    buildConstantsSide();
    buildAnalyserGroup();
    connectHandlers();
}

// Must be called before the window can close with the link up, since givePortBack then asks
// m_service whether it is visible.
void TCLForm::setPeers(TClDiagram &chart, QWidget &service)
{
    m_chart = &chart;
    m_service = &service;
}

void TCLForm::setChannelPresent(int channel, bool present)
{
    // Channels count from 1 and the array from 0, so channel 3 is RadioButtons[2]. The caller must
    // keep `channel` within 1 to 8.
    RadioButtons[static_cast<std::size_t>(channel - 1)]->setEnabled(present);
}

void TCLForm::showAnalyserGain(int gain)
{
    Label32->setText(QString::number(gain));
}

void TCLForm::applyDeviceConfig(const instrument::DeviceConfig &config)
{
    // A model without impedance ranges leaves both lists as they were.
    if (config.ImpedanceRangeCount <= 0)
        return;
    fillRangeList(ComboBox2, impedanceShuntLabels(config), true);
    fillRangeList(ComboBox7, potentialRangeLabels(config), true);
}

void TCLForm::buildConstantsSide()
{
    // Index n stands for channel n + 1, which chosenChannel and showEvent rely on. The buttons
    // step by 44 pixels, so channel 8 sits at x = 8 + 44 * 7 = 316, left of the column that starts
    // at 396.
    for (int n = 0; n < 8; ++n) {
        auto *radio = namedChild<QRadioButton>(this, u"RadioButton%1"_s.arg(n + 1));
        radio->setText(QString::number(n + 1));
        radio->setGeometry(8 + 44 * n, 6, 42, 20);
        RadioButtons[static_cast<std::size_t>(n)] = radio;
    }
    caption(this, u"ADC"_s, 8, 28, 100);
    caption(this, u"DAC"_s, 200, 28, 100);
    StringGrid1 = constantsGrid(this, u"StringGrid1"_s, 8);
    StringGrid2 = constantsGrid(this, u"StringGrid2"_s, 200);

    const int x = 396;
    BitBtn1 = calibrationButton(this, u"BitBtn1"_s, u"Read"_s, x, 6, 80);
    BitBtn2 = calibrationButton(this, u"BitBtn2"_s, u"Write"_s, x + 86, 6, 80);
    BitBtn22 = calibrationButton(this, u"BitBtn22"_s, u"Файл Сохр"_s, x, 36, 80);
    BitBtn23 = calibrationButton(this, u"BitBtn23"_s, u"Файл Откр"_s, x + 86, 36, 80);
    caption(this, u"SN"_s, x, 70, 24);
    Edit1 = calibrationEdit(this, u"Edit1"_s, QString(), x + 28, 69, 138);
    CheckBox1 = namedChild<QCheckBox>(this, u"CheckBox1"_s);
    CheckBox1->setText(u"FRA присутствует"_s);
    CheckBox1->setGeometry(x, 98, 170, 20);
    CheckBox4 = namedChild<QCheckBox>(this, u"CheckBox4"_s);
    CheckBox4->setText(u"IRc присутствует"_s);
    CheckBox4->setGeometry(x, 120, 170, 20);
    CheckBox5 = namedChild<QCheckBox>(this, u"CheckBox5"_s);
    CheckBox5->setText(u"Планировщик есть"_s);
    CheckBox5->setGeometry(x, 142, 170, 20);
    caption(this, u"Статус (ошибок)"_s, x, 168, 110);
    Label4 = namedChild<QLabel>(this, u"Label4"_s);
    Label4->setGeometry(x + 112, 168, 56, 20);
    Label4->setText(u"-"_s);

    auto *procedures = new QGroupBox(u"Калибровка"_s, this);
    procedures->setGeometry(x - 4, 192, 178, 300);
    BitBtn3 = calibrationButton(procedures, u"BitBtn3"_s, u"Калибровать нули"_s, 6, 20, 164);
    BitBtn5 = calibrationButton(procedures, u"BitBtn5"_s, u"Калибровать пот-л"_s, 6, 50, 164);
    BitBtn6 = calibrationButton(procedures, u"BitBtn6"_s, u"Калибровать ток"_s, 6, 80, 164);
    BitBtn27 = calibrationButton(procedures, u"BitBtn27"_s, u"Ток диапазона"_s, 6, 110, 110);
    ComboBox11 = namedChild<QComboBox>(procedures, u"ComboBox11"_s);
    ComboBox11->setGeometry(122, 111, 48, 23);
    // The items run from 1 to 9 at indexes 0 to 8; BitBtn27Click adds the 1 back to get the range
    // number.
    for (int k = 1; k <= 9; ++k)
        ComboBox11->addItem(QString::number(k));
    PromptLabel = namedChild<QLabel>(procedures, u"PromptLabel"_s);
    PromptLabel->setGeometry(6, 142, 164, 20);
    caption(procedures, u"Значение"_s, 6, 164, 164);
    Edit2 = calibrationEdit(procedures, u"Edit2"_s, QString(), 6, 186, 104);
    ComboBox1 = namedChild<QComboBox>(procedures, u"ComboBox1"_s);
    ComboBox1->setGeometry(114, 186, 56, 23);
    // The order matters: askReference passes the index, not the text, to referencePrefixDivisor.
    // The empty item at index 0 means no prefix, and "м" at index 1 is preselected.
    ComboBox1->addItems({QString(), u"м"_s, u"мк"_s, u"н"_s});
    ComboBox1->setCurrentIndex(1);
    BitBtn4 = calibrationButton(procedures, u"BitBtn4"_s, u"Ok"_s, 6, 218, 78);
    CancelPrompt = calibrationButton(procedures, u"CancelPrompt"_s, u"Прервать"_s, 92, 218, 78);
    // Enabled only while askReference waits, as there is nothing to interrupt otherwise.
    CancelPrompt->setEnabled(false);

    // The buttons runExclusive disables during a dialogue. BitBtn4 and CancelPrompt are left out
    // on purpose: the operator presses them while a procedure is running, and with them disabled
    // only closing the window could end the wait.
    m_instrumentButtons = {
            BitBtn1, BitBtn2, BitBtn3, BitBtn5, BitBtn6, BitBtn27, BitBtn22, BitBtn23};
}

void TCLForm::connectHandlers()
{
    connect(BitBtn1, &QPushButton::clicked, this, &TCLForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TCLForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TCLForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TCLForm::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TCLForm::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TCLForm::BitBtn6Click);
    connect(BitBtn27, &QPushButton::clicked, this, &TCLForm::BitBtn27Click);
    connect(BitBtn22, &QPushButton::clicked, this, &TCLForm::BitBtn22Click);
    connect(BitBtn23, &QPushButton::clicked, this, &TCLForm::BitBtn23Click);
    connect(CancelPrompt, &QPushButton::clicked, this, &TCLForm::CancelPromptClick);
    connect(BitBtn14, &QPushButton::clicked, this, &TCLForm::BitBtn14Click);
    connect(BitBtn16, &QPushButton::clicked, this, &TCLForm::BitBtn16Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TCLForm::BitBtn7Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TCLForm::BitBtn8Click);
    connect(Timer1, &QTimer::timeout, this, &TCLForm::Timer1Timer);
    connect(BitBtn9, &QPushButton::clicked, this, &TCLForm::BitBtn9Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TCLForm::BitBtn10Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TCLForm::BitBtn11Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TCLForm::BitBtn12Click);
    connect(BitBtn13, &QPushButton::clicked, this, &TCLForm::BitBtn13Click);
    connect(BitBtn15, &QPushButton::clicked, this, &TCLForm::BitBtn15Click);
    connect(BitBtn17, &QPushButton::clicked, this, &TCLForm::BitBtn17Click);
    connect(BitBtn18, &QPushButton::clicked, this, &TCLForm::BitBtn18Click);
    connect(BitBtn19, &QPushButton::clicked, this, &TCLForm::BitBtn19Click);
    connect(BitBtn20, &QPushButton::clicked, this, &TCLForm::BitBtn20Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TCLForm::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TCLForm::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TCLForm::SpeedButton3Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &TCLForm::SpeedButton4Click);
    connect(BitBtn21, &QPushButton::clicked, this, &TCLForm::BitBtn21Click);
    connect(Button1, &QPushButton::clicked, this, &TCLForm::Button1Click);
    connect(BitBtn24, &QPushButton::clicked, this, &TCLForm::BitBtn24Click);
    connect(BitBtn25, &QPushButton::clicked, this, &TCLForm::BitBtn25Click);
    connect(BitBtn26, &QPushButton::clicked, this, &TCLForm::BitBtn26Click);
}

// The same separator serves showing and reading, so a number written into a cell by showValues can
// be read back by valuesForWrite.
char TCLForm::separator() const
{
    return regionalDecimalSeparator();
}

// Lets the window repaint and take clicks during a procedure's delays. Handlers can therefore be
// entered while work is under way, which is why runExclusive checks m_busy.
void TCLForm::pump()
{
    QCoreApplication::processEvents();
}

void TCLForm::message(const std::string &text)
{
    m_shell.ShowMessageWindow(fromUtf8(text));
}

void TCLForm::memoLine(const QString &line)
{
    m_shell.appendMemoLine(line);
}

int TCLForm::chosenChannel() const
{
    if (m_core.Config.ChannelCount <= 1)
        return 1;
    for (int n = 0; n < 8; ++n) {
        if (RadioButtons[static_cast<std::size_t>(n)]->isChecked())
            return n + 1;
    }
    return 1;
}

// Only collects texts, without checking them; a cell that is no number is found later by
// valuesForWrite. Grid row r goes to index r - 1 because row 0 holds the headings. All GridRows
// rows are taken, whatever block form the instrument uses.
service::CalibrationTexts TCLForm::cellTexts() const
{
    service::CalibrationTexts t;
    t.SerialNumber = Edit1->text().toStdString();
    for (int row = 1; row <= service::CalibrationValues::GridRows; ++row) {
        t.Adc[static_cast<std::size_t>(row - 1)] = cellText(StringGrid1, row, 1);
        t.Dac[static_cast<std::size_t>(row - 1)] = cellText(StringGrid2, row, 1);
    }
    // The order is EShOffset, IShOffset, EShGain, IShGain. showValues and BitBtn23Click use the
    // same one, so a change in one place alone would swap constants between fields.
    const QLineEdit *shifts[] = {Edit3, Edit4, Edit5, Edit6};
    for (std::size_t n = 0; n < 4; ++n)
        t.Shift[n] = shifts[n]->text().toStdString();
    for (int column = 1; column <= 8; ++column)
        for (int row = 1; row <= 9; ++row)
            t.AnalyserCalibration[static_cast<std::size_t>(
                    service::analyserCellIndex(column, row))] = cellText(StringGrid3, row, column);
    t.Scheduler = CheckBox5->isChecked();
    t.IrCompensation = CheckBox4->isChecked();
    t.Analyser = CheckBox1->isChecked();
    return t;
}

void TCLForm::showValues(const service::CalibrationValues &values)
{
    const service::BlockForm form = m_session.form();
    const service::CalibrationTexts t = service::textsFromValues(values, separator());
    Edit1->setText(fromUtf8(t.SerialNumber));
    // Only the rows the current block form carries are rewritten; cells below them keep their
    // texts.
    for (int row = 1; row <= service::gridLayout(form).rowCount(); ++row) {
        setTableCell(StringGrid1, row, 1, fromUtf8(t.Adc[static_cast<std::size_t>(row - 1)]));
        setTableCell(StringGrid2, row, 1, fromUtf8(t.Dac[static_cast<std::size_t>(row - 1)]));
    }
    CheckBox5->setChecked(values.Scheduler);
    // For the other forms the shifts, sliders, analyser box and these two check boxes stay as they
    // are, so values left from before remain in the window.
    if (form == service::BlockForm::Instrument500) {
        QLineEdit *shifts[] = {Edit3, Edit4, Edit5, Edit6};
        for (std::size_t n = 0; n < 4; ++n)
            shifts[n]->setText(fromUtf8(t.Shift[n]));
        TrackBar1->setValue(service::trackBarFromShiftOffset(values.Shift[0]));
        TrackBar2->setValue(service::trackBarFromShiftOffset(values.Shift[1]));
        CheckBox1->setChecked(values.Analyser);
        GroupBox1->setVisible(values.Analyser);
        CheckBox4->setChecked(values.IrCompensation);
    }
    for (int column = 1; column <= 8; ++column)
        for (int row = 1; row <= 9; ++row)
            setTableCell(StringGrid3, row, column,
                    fromUtf8(t.AnalyserCalibration[static_cast<std::size_t>(
                            service::analyserCellIndex(column, row))]));
    StringGrid1->viewport()->update();
    StringGrid2->viewport()->update();
    StringGrid3->viewport()->update();
}

void TCLForm::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. The window already holds the port then, and the setup below would drop the sine
    // arrays and reset the job flag.
    if (event->spontaneous())
        return;
    AnalyserJobRunning = 0;
    // The device thread finishes a pass under way before the window uses the port.
    m_core.Link.takePortFromThread();
    FullSineFirst.clear();
    FullSineSecond.clear();
    // Any value outside 1 to 8 leaves the selection unchanged, which also keeps the index below
    // within the array.
    int active = m_core.State.ActiveChannel.load();
    if (active >= 1 && active <= 8)
        RadioButtons[static_cast<std::size_t>(active - 1)]->setChecked(true);
    const service::BlockForm form = m_session.form();
    // Labels depend on the block form, so they are written at each showing and not once when the
    // grids are built.
    for (int row = 1; row <= service::gridLayout(form).rowCount(); ++row) {
        QString label = fromUtf8(service::gridRowLabel(form, row));
        setTableCell(StringGrid1, row, 0, label);
        setTableCell(StringGrid2, row, 0, label);
    }
    // Columns alternate: number n has its internal reference in column 2n - 1 and its external one
    // in column 2n, so "External 3" is column 6.
    const char *headers[] = {"Internal 1", "External 1", "Internal 2", "External 2", "Internal 3",
            "External 3", "Internal 4", "External 4"};
    for (int column = 1; column <= 8; ++column)
        setTableCell(StringGrid3, 0, column, QString::fromLatin1(headers[column - 1]));
    const instrument::DeviceConfig &config = m_core.Config;
    // The grid is used for nine ranges at most: a count of 12 labels rows 1 to 9, a count of 0
    // labels none. A range the model lacks gets no label, but the rows after it keep their
    // numbers.
    for (int n = 1; n <= std::min(config.ImpedanceRangeCount, 9); ++n) {
        if (config.hasCurrentRange(n))
            setTableCell(StringGrid3, n, 0, fromUtf8(config.currentRange(n).Label));
    }
}

// Setting m_promptCancelled ends a wait in askReference, so a running procedure gets an error back
// from it. While m_busy is set the work may still be using the port, so it is not given back here;
// runExclusive does that when the work returns and finds the window hidden.
void TCLForm::closeEvent(QCloseEvent *event)
{
    AnalyserJobRunning = 0;
    Timer1->stop();
    m_promptCancelled = true;
    if (!m_busy)
        givePortBack();
    ProgramWindow::closeEvent(event);
}

void TCLForm::givePortBack()
{
    // Polling resumes only with the link up and the service window hidden; otherwise the device
    // thread stays off the port.
    if (m_core.State.LinkUp.load() == 1 && !m_service->isVisible())
        m_core.State.PollingEnabled.store(1);
}

void TCLForm::runExclusive(const std::function<void()> &work)
{
    // A call during running work is dropped, not queued. Disabled buttons alone would not be
    // enough, as the handlers are public and events are processed while work waits.
    if (m_busy)
        return;
    m_busy = true;
    std::vector<QWidget *> disabled;
    for (QWidget *button : m_instrumentButtons) {
        // Only buttons found enabled are noted, so one that was disabled for another reason is not
        // switched on at the end.
        if (button->isEnabled()) {
            button->setEnabled(false);
            disabled.push_back(button);
        }
    }
    // An exception is caught here so that the buttons, m_busy and the port are still restored
    // below.
    try {
        work();
    } catch (const std::exception &e) {
        message(e.what());
    }
    for (QWidget *button : disabled)
        button->setEnabled(true);
    m_busy = false;
    if (!isVisible())
        givePortBack();
}

std::int32_t TCLForm::readcltoform(int channel)
{
    service::CalibrationValues values;
    std::int32_t e = m_session.read(channel, values);
    // After a failed read the cells keep their former texts instead of showing an incomplete
    // block.
    if (e == 0)
        showValues(values);
    return e;
}

std::int32_t TCLForm::writeformtocl()
{
    const int channel = chosenChannel();
    // All cells are converted before anything is sent, so one unreadable cell stops the whole
    // write and the instrument keeps its constants.
    auto values = service::valuesForWrite(m_session.form(), cellTexts(), separator());
    if (!values) {
        message(values.message() + ". В прибор ничего не записано");
        return -1;
    }
    if (m_session.form() == service::BlockForm::Instrument500) {
        Label4->setText(u"1ch"_s);
        // The write below runs in this same thread, so a plain update would not be drawn until it
        // had finished; repaint draws at once.
        Label4->repaint();
    }
    auto written = m_session.write(channel, *values);
    if (!written) {
        message(written.message());
        return -1;
    }
    return *written;
}

void TCLForm::BitBtn1Click()
{
    runExclusive([this] {
        Label4->setText(u"-"_s);
        Label4->repaint();
        const int channel = chosenChannel();
        // The constants are read only after the channel was selected without error. The label then
        // shows the error count of whichever step came last, 0 meaning success.
        std::int32_t e = m_session.selectChannel(channel);
        if (e == 0)
            e = readcltoform(channel);
        Label4->setText(QString::number(e));
    });
}

void TCLForm::BitBtn2Click()
{
    runExclusive([this] {
        Label4->setText(u"-"_s);
        Label4->repaint();
        std::int32_t e = m_session.selectChannel(chosenChannel());
        if (e == 0)
            e = writeformtocl();
        // Separates a block that was refused from a count of errors: -1 shows "-", while 0 and 3
        // show "0" and "3".
        Label4->setText(e < 0 ? u"-"_s : QString::number(e));
    });
}

void TCLForm::BitBtn4Click()
{
    // Only raises the flag; askReference notices it at its next look and reads Edit2 then, so the
    // value that counts is the one in the field after the press.
    OperatorConfirmed = 1;
}

void TCLForm::CancelPromptClick()
{
    m_promptCancelled = true;
}

Result<double> TCLForm::askReference(const std::string &prompt)
{
    // Both flags are cleared before the prompt appears, so an earlier press of Ok or an earlier
    // cancel cannot answer this question.
    OperatorConfirmed = 0;
    m_promptCancelled = false;
    PromptLabel->setText(fromUtf8(prompt));
    CancelPrompt->setEnabled(true);
    // The box only informs: closing it confirms nothing, as OperatorConfirmed is set by BitBtn4
    // alone. It is opened without blocking and deletes itself when closed, so the QPointer turns
    // null and the check after the wait does not touch a deleted box.
    QPointer<QMessageBox> box = new QMessageBox(
            QMessageBox::Information, u"Калибровки"_s, fromUtf8(prompt), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(u"PromptBox"_s);
    box->open();
    // A local event loop sleeps between events; processing events in a loop of our own would
    // keep a core busy for as long as the operator takes to read the reference meter.
    auto waiting = [this] { return OperatorConfirmed != 1 && !m_promptCancelled && isVisible(); };
    if (waiting()) {
        QEventLoop wait;
        QTimer look;
        connect(&look, &QTimer::timeout, &wait, [&wait, &waiting] {
            if (!waiting())
                wait.quit();
        });
        // The conditions are plain flags and visibility, with no signal to wake the loop, so they
        // are looked at every 20 ms. Ok, cancel and closing the window all end the wait this way.
        look.start(20);
        wait.exec();
    }
    if (box)
        box->close();
    CancelPrompt->setEnabled(false);
    PromptLabel->clear();
    // Confirmation is what decides: if Ok and cancel both arrive before the next look, the value
    // is still taken.
    if (OperatorConfirmed != 1)
        return Error{"калибровка прервана оператором"};
    try {
        double value = common::TypedStrToFloat(Edit2->text().toStdString(), separator());
        return value / service::referencePrefixDivisor(ComboBox1->currentIndex());
    } catch (const common::ConversionError &e) {
        return Error{e.what()};
    }
}

void TCLForm::runProcedure(
        const std::function<Status(service::CalibrationProcedures &, service::CalibrationValues &)>
                &procedure)
{
    // Holding `procedure` by reference is fine because runExclusive calls the work before it
    // returns or drops it; nothing is kept for later.
    runExclusive([this, &procedure] {
        // A procedure starts from the constants in the window, not from a fresh read, so every
        // cell must convert before it may begin.
        auto values = service::valuesForWrite(m_session.form(), cellTexts(), separator());
        if (!values) {
            message(values.message() + ". Калибровка не начата");
            return;
        }
        // The hooks are the procedure's way to the window: it shows interim constants, asks for
        // the reference meter's value, writes memo lines and waits while events go on being
        // processed.
        service::ProcedureHooks hooks;
        hooks.showValues = [this](const service::CalibrationValues &v) { showValues(v); };
        hooks.askReference = [this](const std::string &prompt) { return askReference(prompt); };
        hooks.memoLine = [this](const std::string &line) { memoLine(fromUtf8(line)); };
        hooks.wait = [this](int ms) { common::DelayMs(ms, [this] { pump(); }); };
        service::CalibrationProcedures procedures(m_session, m_core.State, hooks);
        // The procedure works on its own copy; the cells change only when it calls showValues, so
        // what it showed last stays after an error.
        service::CalibrationValues v = *values;
        Status s = procedure(procedures, v);
        if (!s)
            message(s.message());
    });
}

void TCLForm::BitBtn3Click()
{
    // The channel is fixed before the start, so selecting another radio button during the
    // procedure does not redirect it. The other procedure buttons do the same.
    const int channel = chosenChannel();
    runProcedure([channel](service::CalibrationProcedures &p, service::CalibrationValues &v) {
        return p.zeroCalibration(channel, v);
    });
}

void TCLForm::BitBtn5Click()
{
    const int channel = chosenChannel();
    runProcedure([channel](service::CalibrationProcedures &p, service::CalibrationValues &v) {
        return p.potentialCalibration(channel, v);
    });
}

void TCLForm::BitBtn6Click()
{
    const int channel = chosenChannel();
    const int ranges = m_core.Config.CurrentRangeCount;
    // Covers ranges 1 up to the configured count in one run, whereas BitBtn27Click passes the same
    // number as first and last.
    runProcedure(
            [channel, ranges](service::CalibrationProcedures &p, service::CalibrationValues &v) {
                return p.currentCalibration(channel, 1, ranges, v);
            });
}

void TCLForm::BitBtn27Click()
{
    const int channel = chosenChannel();
    // Index 4 gives k = 5, and the call below then calibrates range 5 alone.
    const int k = ComboBox11->currentIndex() + 1;
    runProcedure([channel, k](service::CalibrationProcedures &p, service::CalibrationValues &v) {
        return p.currentCalibration(channel, k, k, v);
    });
}

QString TCLForm::choosePath(const QString &caption, bool save)
{
    // A set chooseFile replaces both dialogs, and its result is returned unchanged; an empty path
    // still counts as cancelled in the callers.
    if (chooseFile)
        return chooseFile(caption, save);
    if (!save)
        return QFileDialog::getOpenFileName(
                this, caption, QString(), u"Текст (*.txt);;Все файлы (*)"_s);
    return askSaveFileName(this, caption, u"Текст (*.txt)"_s, u"txt"_s);
}

void TCLForm::BitBtn22Click()
{
    const QString path = choosePath(u"Сохранить калибровки"_s, true);
    if (path.isEmpty())
        return;
    // The texts are saved as they stand in the cells, with no conversion here and no exchange with
    // the instrument, so edits not yet written to it are included.
    Status s =
            service::CalibrationBackupFile::save(path.toStdString(), m_session.form(), cellTexts());
    if (!s)
        message(s.message());
}

void TCLForm::BitBtn23Click()
{
    const QString path = choosePath(u"Открыть калибровки"_s, false);
    if (path.isEmpty())
        return;
    auto loaded = service::CalibrationBackupFile::load(path.toStdString(), cellTexts());
    // A failed load returns before the first cell is touched, so the window keeps what it showed.
    if (!loaded) {
        message(loaded.message());
        return;
    }
    const service::CalibrationTexts &t = *loaded;
    // Unlike showValues, this fills all GridRows rows whatever the block form. Loading changes the
    // window only; the constants reach the instrument when they are written from there.
    for (int row = 1; row <= service::CalibrationValues::GridRows; ++row) {
        setTableCell(StringGrid1, row, 1, fromUtf8(t.Adc[static_cast<std::size_t>(row - 1)]));
        setTableCell(StringGrid2, row, 1, fromUtf8(t.Dac[static_cast<std::size_t>(row - 1)]));
    }
    Edit1->setText(fromUtf8(t.SerialNumber));
    CheckBox1->setChecked(t.Analyser);
    QLineEdit *shifts[] = {Edit3, Edit4, Edit5, Edit6};
    for (std::size_t n = 0; n < 4; ++n)
        shifts[n]->setText(fromUtf8(t.Shift[n]));
    TrackBar1->setValue(service::trackBarFromBackupOffset(std::stoll(t.Shift[0])));
    TrackBar2->setValue(service::trackBarFromBackupOffset(std::stoll(t.Shift[1])));
    for (int column = 1; column <= 8; ++column)
        for (int row = 1; row <= 9; ++row)
            setTableCell(StringGrid3, row, column,
                    fromUtf8(t.AnalyserCalibration[static_cast<std::size_t>(
                            service::analyserCellIndex(column, row))]));
}

} // namespace ovalis::ui
