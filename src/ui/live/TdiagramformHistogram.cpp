/*
 * Drives the histogram that takes Chart2's place in the diagram form: its control panel, its
 * drawing and the export of its data. The selectors and check boxes draw nothing themselves but
 * ask for a redraw. On a redraw FillReportHistogram must run before DrawReportHistogram, because
 * the first creates the empty series that the second fills. Drawing and data exports each take a
 * fresh snapshot of the controls through histogramInputs, so none of them depends on what was
 * drawn last. The picture and print handlers also serve the other three charts.
 */
#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "core/device/SharedState.h"
#include "core/live/SheetFile.h"
#include "core/settings/SetupFile.h"
#include "ui/live/Tdiagramform.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/ChartPictures.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/ChartTitle.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/SaveFileName.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // Shared by the text, sheet, picture and print outputs; copying to the clipboard has its own
    // message.
    const QString WriteFailed = u"Ошибка! Сохранить данные в файл не удалось"_s;

} // namespace

// Creates the panel's controls at fixed coordinates and leaves the panel hidden. It must run
// before connectHistogram, which attaches handlers to these widgets.
void Tdiagramform::buildHistogramPanel()
{
    Panel6 = namedChild<QFrame>(Panel100, u"Panel6"_s);
    Panel6->setFrameShape(QFrame::StyledPanel);
    Panel6->setAutoFillBackground(true);
    Panel6->setToolTip(u"Панель управления гистограммой"_s);
    // Only the top and the height of 110 last: PlaceChartButtons later takes the left edge and the
    // width from Chart2.
    Panel6->setGeometry(0, 0, 100, 110);
    auto label = [this](const QString &caption, int x, int y, int w) {
        auto *l = new QLabel(caption, Panel6);
        l->setGeometry(x, y, w, 20);
    };
    label(u"Данные"_s, 4, 4, 100);
    ComboBox3 = namedChild<QComboBox>(Panel6, u"ComboBox3"_s);
    ComboBox3->setGeometry(104, 3, 210, 22);
    // The order is a contract: histogramInputs casts the chosen index straight to
    // HistogramQuantity, so these eleven entries must match its values 0 to 10. Inserting or
    // moving an entry here without the enum would plot the wrong quantity.
    ComboBox3->addItems({u"Физический № цикла"_s, u"Рабочий заряд"_s, u"Потенциал РЦ до"_s,
            u"Потенциал РЦ после"_s, u"Потенциал установления"_s, u"Ток установления"_s,
            u"Количество точек данных"_s, u"Время работы"_s, u"E-стационарный"_s,
            u"I-стационарный"_s, u"P-стационарная"_s});
    ComboBox3->setMaxVisibleItems(ComboBox3->count());
    // The one quantity that depends on the report table's time window shows in blue.
    ComboBox3->setItemData(1, QColor(0, 0, 255), Qt::ForegroundRole);
    ComboBox3->setCurrentIndex(1);
    label(u"По горизонтали"_s, 4, 30, 100);
    ComboBox5 = namedChild<QComboBox>(Panel6, u"ComboBox5"_s);
    ComboBox5->setGeometry(104, 29, 210, 22);
    // These five entries are cast in the same way to HistogramAbscissa, values 0 to 4, so their
    // order is fixed too.
    ComboBox5->addItems({u"Цикл программный"_s, u"Цикл физический"_s,
            u"Время от начала эксперимента"_s, u"E-стационарный"_s, u"I-стационарный"_s});
    ComboBox5->setCurrentIndex(0);
    CheckBox36 = namedChild<QCheckBox>(Panel6, u"CheckBox36"_s);
    CheckBox36->setText(u"Показать графиком (не гистограммой)"_s);
    CheckBox36->setGeometry(4, 56, 270, 20);
    CheckBox37 = namedChild<QCheckBox>(Panel6, u"CheckBox37"_s);
    CheckBox37->setText(u"Вывести значения"_s);
    CheckBox37->setGeometry(280, 56, 160, 20);
    auto button = [this](const QString &name, const QString &caption, const QString &hint, int x,
                          int y, int w) {
        auto *b = namedChild<QPushButton>(Panel6, name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setGeometry(x, y, w, 24);
        return b;
    };
    BitBtn7 = button(u"BitBtn7"_s, u"Копировать"_s, QString(), 4, 82, 92);
    BitBtn8 = button(u"BitBtn8"_s, u"Сохранить"_s,
            u"Сохранить данные, представленные на гистограмме, в текстовый файл"_s, 100, 82, 104);
    BitBtn19 = button(u"BitBtn19"_s, u"Сохранить"_s,
            u"Сохранить данные, представленные на гистограмме, в файл Эксель"_s, 208, 82, 110);
    BitBtn9 = button(u"BitBtn9"_s, u"Сохранить"_s,
            u"Сохранить текущий вид диаграммы в точечный рисунок"_s, 322, 82, 80);
    BitBtn14 = button(u"BitBtn14"_s, u"Печать"_s, u"Распечатать гистограмму"_s, 406, 82, 70);
    // The x of 0 is provisional; PlaceChartButtons moves this button to the right edge of Chart2.
    BitBtn11 = button(u"BitBtn11"_s, u"×"_s,
            u"Закрыть гистограмму (будет отображаться обычная диаграмма)"_s, 0, 3, 24);
    BitBtn11->resize(24, 24);
    // PlaceChartButtons shows the panel again whenever Chart2 is the visible chart.
    Panel6->hide();
}

void Tdiagramform::connectHistogram()
{
    // The activated signal comes only from a choice made by the user, so setting an index in code
    // asks for no redraw.
    for (QComboBox *list : {ComboBox3, ComboBox5})
        connect(list, &QComboBox::activated, this, &Tdiagramform::requestRedraw);
    for (QCheckBox *box : {CheckBox36, CheckBox37})
        connect(box, &QCheckBox::toggled, this, &Tdiagramform::requestRedraw);
    connect(BitBtn10, &QPushButton::clicked, this, &Tdiagramform::toggleHistogram);
    connect(BitBtn11, &QPushButton::clicked, this, &Tdiagramform::toggleHistogram);
    connect(BitBtn26, &QPushButton::clicked, this, [this] {
        toggleHistogram();
        ArrangePanels();
    });
    connect(BitBtn7, &QPushButton::clicked, this, &Tdiagramform::BitBtn7Click);
    connect(BitBtn8, &QPushButton::clicked, this, &Tdiagramform::BitBtn8Click);
    connect(BitBtn19, &QPushButton::clicked, this, &Tdiagramform::BitBtn19Click);
    // The init-capture copies the chart pointer into the lambda, which outlives the loop variable;
    // a structured binding could not be captured by plain name before C++20.
    for (auto [picture, chart] : {std::pair{BitBtn9, Chart2}, std::pair{BitBtn17, Chart1},
                 std::pair{BitBtn34, Chart4}, std::pair{BitBtn16, Chart3}})
        connect(picture, &QPushButton::clicked, this,
                [this, chart = chart] { saveChartPicture(*chart); });
    for (auto [print, chart] : {std::pair{BitBtn14, Chart2}, std::pair{BitBtn15, Chart1},
                 std::pair{BitBtn33, Chart4}, std::pair{BitBtn18, Chart3}})
        connect(print, &QPushButton::clicked, this, [this, chart = chart] { printChart(*chart); });
    for (QPushButton *print : {BitBtn15, BitBtn33, BitBtn18})
        print->setToolTip(u"Распечатать диаграмму"_s);
    for (QPushButton *picture : {BitBtn17, BitBtn34, BitBtn16})
        picture->setToolTip(u"Сохранить текущий вид диаграммы в точечный рисунок"_s);
    BitBtn10->setToolTip(u"Показать / скрыть гистограмму"_s);

    // The chart title works as a link to the time window fields, using the title element's own
    // click signal.
    QCPTextElement &title = chartTitle(*Chart2);
    connect(&title, &QCPTextElement::clicked, this, [this] {
        // The window matters only for quantity 1, and only while the whole time is not chosen;
        // otherwise the click does nothing.
        if (ComboBox3->currentIndex() != 1 || CheckBox38->isChecked())
            return;
        // If the box was off, its toggled handler shows Panel3. The green marks both window fields
        // until BitBtn4 or BitBtn5 turns them white again.
        CheckBox14->setChecked(true);
        for (QLineEdit *edit : {Edit5, Edit6}) {
            setFieldColour(edit, QColor(0, 255, 0));
        }
        Timer2->start();
        // A box that was already checked emits no toggled signal, so the redraw is requested here
        // as well.
        m_core.State.Signals.RedrawRequested.store(1);
    });

    // The save handlers ask for a name through this member and not through the dialog directly, so
    // one assignment changes the source of names for all of them. An empty name means the user
    // cancelled.
    ChooseSaveName = [this](const QString &caption, const QString &filter, const QString &suffix,
                             const WrittenFiles &written) {
        return askSaveFileName(this, caption, filter, suffix, QString(), written);
    };
}

// Switches by checking whichever radio button of the pair is off, because a checked exclusive
// button can't be unchecked directly. The toggled handler of the newly checked button arranges the
// panels.
void Tdiagramform::toggleHistogram()
{
    (RadioButton11->isChecked() ? RadioButton12 : RadioButton11)->setChecked(true);
    requestRedraw();
}

// Takes a snapshot of the controls. The step and window fields go in as raw text, so nothing here
// fails on a half-typed number. The channel isn't checked either: the exports test it with
// isChannel before using it.
live::HistogramInputs Tdiagramform::histogramInputs() const
{
    live::HistogramInputs inputs;
    inputs.Channel = m_core.State.ActiveChannel.load();
    inputs.StepText = Edit2->text().toStdString();
    // An empty selection gives index -1, which the clamp turns into 0, so the cast stays within
    // the enum's range. The abscissa below is treated alike.
    inputs.Quantity =
            static_cast<live::HistogramQuantity>(std::clamp(ComboBox3->currentIndex(), 0, 10));
    inputs.Abscissa =
            static_cast<live::HistogramAbscissa>(std::clamp(ComboBox5->currentIndex(), 0, 4));
    inputs.WholeTime = CheckBox38->isChecked();
    inputs.WindowStartText = Edit5->text().toStdString();
    inputs.WindowEndText = Edit6->text().toStdString();
    inputs.Units = live::liveUnits(m_shell.displaySettings().Units);
    return inputs;
}

// Empties the chart and adds one series without data, a line or bars depending on CheckBox36.
// Clearing the items also removes the value labels of the previous drawing, which would otherwise
// pile up.
void Tdiagramform::FillReportHistogram()
{
    Chart2->clearPlottables();
    Chart2->clearItems();
    if (CheckBox36->isChecked()) {
        // A curve keeps its points in data order, which a horizontal quantity that runs back and
        // forth needs.
        QCPCurve *line = addOrderedSeries(*Chart2, u"HistogramLine"_s, true);
        // The size is the list index plus 3, so index 2 gives 5; with no selection the index of -1
        // counts as 0 and gives 3.
        line->setScatterStyle(QCPScatterStyle(
                QCPScatterStyle::ssCircle, std::max(0, ComboBox1->currentIndex()) + 3));
    } else {
        // The constructor registers the bars with the plot, which then owns and deletes them.
        auto *bars = new QCPBars(Chart2->xAxis, Chart2->yAxis);
        bars->setName(u"HistogramBars"_s);
        // Widths count in x axis units, which the calculation in DrawReportHistogram relies on.
        bars->setWidthType(QCPBars::wtPlotCoords);
    }
}

// Works out titles and points through planHistogram and puts them into the series made by
// FillReportHistogram. The type of plottable 0 decides between bars and line, so the check box
// isn't consulted for that.
void Tdiagramform::DrawReportHistogram()
{
    const live::HistogramInputs inputs = histogramInputs();
    const live::HistogramPlan plan = live::planHistogram(m_core.Live, inputs);
    Chart2->xAxis->setLabel(fromUtf8(plan.BottomTitle));
    QStringList lines;
    for (const std::string &line : plan.TitleLines)
        lines.append(fromUtf8(line));
    chartTitle(*Chart2).setText(lines.join(u'\n'));
    const int ch = inputs.Channel;
    const QColor colour = instrument::isChannel(ch) ? m_shell.channelColour(ch) : QColor(Qt::black);
    const QVector<double> x(plan.Points.X.begin(), plan.Points.X.end());
    const QVector<double> y(plan.Points.Y.begin(), plan.Points.Y.end());
    if (Chart2->plottableCount() > 0) {
        if (auto *bars = qobject_cast<QCPBars *>(Chart2->plottable(0))) {
            bars->setPen(QPen(colour.darker()));
            bars->setBrush(colour);
            // The bar width is 0.8 of the smallest gap between neighbouring points, capped at 1.
            // For x values 10, 10.5 and 12 the gaps are 0.5 and 1.5, giving 0.4; a single point
            // gives 0.8. Equal neighbours are skipped, since a gap of zero would make the bars
            // vanish.
            double width = 1.0;
            for (int i = 1; i < x.size(); ++i)
                if (x[i] != x[i - 1])
                    width = std::min(width, std::abs(x[i] - x[i - 1]));
            bars->setWidth(width * 0.8);
            bars->setData(x, y);
        } else if (auto *line = qobject_cast<QCPCurve *>(Chart2->plottable(0))) {
            setSeriesColour(*line, colour);
            setSeriesPoints(*line, plan.Points.X, plan.Points.Y);
        }
    }
    if (CheckBox37->isChecked()) {
        const bool both = CheckBox36->isChecked();
        // The loop counts x but reads y by the same index, so the plan must deliver both lists
        // with equal length.
        for (int i = 0; i < x.size(); ++i) {
            auto *mark = new QCPItemText(Chart2);
            mark->position->setCoords(x[i], y[i]);
            mark->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
            mark->setText(both ? QString::number(x[i]) + u'\n' + QString::number(y[i])
                               : QString::number(y[i]));
        }
    }
    // Fitting considers the data but not the text labels, so both ranges are then widened by a
    // tenth around their centre: 0 to 10 becomes -0.5 to 10.5.
    Chart2->rescaleAxes();
    Chart2->xAxis->scaleRange(1.1);
    Chart2->yAxis->scaleRange(1.1);
    Chart2->replot();
}

// Reports a failed write itself, so a caller shouldn't show a second message.
bool Tdiagramform::saveExport(const QString &file, const std::string &bytes)
{
    const Status written = common::writeFileAtomically(file.toStdString(), bytes);
    if (!written)
        m_shell.ShowMessageWindow(WriteFailed);
    return static_cast<bool>(written);
}

// Copies the chosen quantity for the active channel and step. The horizontal choice isn't passed
// on, so it has no effect on the copied text.
void Tdiagramform::BitBtn7Click()
{
    const live::HistogramInputs inputs = histogramInputs();
    // Checked before the clipboard is touched, so an invalid channel leaves its old content in
    // place.
    if (!instrument::isChannel(inputs.Channel)) {
        m_shell.ShowMessageWindow(u"Ошибка! Скопировать данные в буфер обмена не удалось"_s);
        return;
    }
    QGuiApplication::clipboard()->setText(fromUtf8(live::histogramClipboardText(m_core.Live,
            inputs.Channel, inputs.StepText, inputs.Quantity, regionalDecimalSeparator())));
}

void Tdiagramform::BitBtn8Click()
{
    const QString file =
            ChooseSaveName(u"Сохранить"_s, u"Текстовые файлы (*.txt)"_s, u"txt"_s, WrittenFiles());
    if (file.isEmpty())
        return;
    // Read only after the dialog has closed, so the file gets the channel and step valid at that
    // moment, not those at the click.
    const live::HistogramInputs inputs = histogramInputs();
    if (!instrument::isChannel(inputs.Channel)) {
        m_shell.ShowMessageWindow(WriteFailed);
        return;
    }
    // The text is built in UTF-8 and converted to the single-byte code page as a whole just before
    // writing.
    saveExport(file,
            common::utf8ToCp1251(
                    live::histogramTextFile(m_core.Live, inputs.Channel, inputs.StepText,
                            inputs.Quantity, inputs.Abscissa, regionalDecimalSeparator())));
}

void Tdiagramform::BitBtn19Click()
{
    const QString chosen =
            ChooseSaveName(u"Сохранить"_s, u"Файлы MS Excel (*.xlsx)"_s, u"xlsx"_s, WrittenFiles());
    if (chosen.isEmpty())
        return;
    const live::HistogramInputs inputs = histogramInputs();
    // An invalid channel is turned into a failed status, so it reaches the same message as a
    // failed write; the error text is empty because only success or failure is looked at.
    const Status written = instrument::isChannel(inputs.Channel)
            ? live::writeSheet(chosen.toStdString(),
                    live::histogramSheet(m_core.Live, inputs.Channel, inputs.StepText,
                            inputs.Quantity, inputs.Abscissa))
            : Status(Error{""});
    if (!written)
        m_shell.ShowMessageWindow(WriteFailed);
}

void Tdiagramform::saveChartPicture(QCustomPlot &chart)
{
    const QString chosen = ChooseSaveName(
            u"Сохранить рисунок"_s, u"Рисунки (*.bmp)"_s, u"bmp"_s, chartBitmapFiles);
    // The name is tested first, so cancelling neither draws a picture nor shows a message.
    if (!chosen.isEmpty() && !saveChartBitmap(chart, chosen))
        m_shell.ShowMessageWindow(WriteFailed);
}

void Tdiagramform::printChart(QCustomPlot &chart)
{
    // The ui:: prefix is needed: inside the class the plain name would find this member and not
    // the free function. The callback supplies a PDF name when the function asks for one.
    const bool printed = ui::printChart(this, chart, [this] {
        return ChooseSaveName(u"Печать"_s, u"PDF (*.pdf)"_s, u"pdf"_s, WrittenFiles());
    });
    if (!printed)
        m_shell.ShowMessageWindow(WriteFailed);
}

} // namespace ovalis::ui
