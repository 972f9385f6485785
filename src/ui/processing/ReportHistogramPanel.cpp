/*
 * Sets up the controls over the histogram chart, draws one quantity of the report records there
 * and exports it. Changes of the controls only ask the host for a redraw; the drawing itself is
 * done by fill, which replaces the chart's contents. Both fill and the data exports go through
 * histogram, which reads the controls through settings and computes the points afresh from the
 * store's active block, cycle and step. Nothing computed is kept between calls, so an export
 * follows the controls as they stand, not the picture last drawn. Picture and print hand over the
 * chart itself.
 */
#include "ui/processing/ReportHistogramPanel.h"

#include "core/common/NumericHelpers.h"
#include "core/data/OpenDataStore.h"
#include "ui/processing/ChartPanelHost.h"
#include "ui/widgets/ChartPictures.h"
#include "ui/widgets/ChartTitle.h"
#include "ui/widgets/FormControls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    QPushButton *panelButton(QWidget *panel, const QString &name, const QString &text,
            const QString &hint, QRect place)
    {
        auto *button = placedControl<QPushButton>(panel, name, text, place);
        button->setToolTip(hint);
        return button;
    }

    // The quantities the report's time window governs read blue and the special parameter red,
    // whatever text the window gives the last item.
    class QuantityColours : public QStyledItemDelegate
    {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;

    protected:
        void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
        {
            // The base call goes first because it may set the same text colour from the model's
            // foreground role.
            QStyledItemDelegate::initStyleOption(option, index);
            const int item = index.row();
            if (item == processing::HistogramSpecialQuantity)
                option->palette.setColor(QPalette::Text, QColor(255, 0, 0));
            else if (processing::isTimeWindowQuantity(item))
                option->palette.setColor(QPalette::Text, QColor(0, 0, 255));
        }
    };

    // The bars stand apart by most of the smallest step between their abscissas.
    double barWidth(const std::vector<processing::HistogramPoint> &points)
    {
        // Sorting makes neighbours comparable whatever order the points come in. Abscissas 4, 1, 3
        // give steps of 2 and 1, so the width is 0.8. Equal abscissas are skipped, since a step of
        // 0 would give bars without width; with no step at all, as for a single point, a step of 1
        // is assumed.
        std::vector<double> x;
        for (const processing::HistogramPoint &p : points)
            x.push_back(p.X);
        std::sort(x.begin(), x.end());
        double step = 0.0;
        for (std::size_t i = 1; i < x.size(); ++i)
            if (x[i] > x[i - 1] && (step == 0.0 || x[i] - x[i - 1] < step))
                step = x[i] - x[i - 1];
        return 0.8 * (step > 0.0 ? step : 1.0);
    }

} // namespace

ReportHistogramPanel::ReportHistogramPanel(ChartPanelHost &host, const HistogramPanelParts &parts)
    : m_host(host),
      m_parts(parts)
{
    QFrame *panel15 = parts.Panel15;
    panel15->resize(panel15->width(), 85);
    panel15->setAutoFillBackground(true);
    Label41 = placedControl<QLabel>(panel15, u"Label41"_s, u"Данные"_s, QRect(8, 8, 100, 17));
    // This box belongs to the window and is only moved into the panel. A new parent hides a
    // widget, hence the show() below once the box is filled.
    QComboBox *quantities = parts.ComboBox19;
    quantities->setParent(panel15);
    quantities->setGeometry(110, 5, 300, 22);
    quantities->clear();
    for (const std::string &item : processing::histogramQuantityItems())
        quantities->addItem(fromUtf8(item));
    quantities->setMaxVisibleItems(processing::HistogramQuantityCount);
    // The box does not take ownership of a delegate; being its child, the delegate is deleted with
    // it.
    quantities->setItemDelegate(new QuantityColours(quantities));
    quantities->setCurrentIndex(1);
    quantities->show();
    Label42 = placedControl<QLabel>(
            panel15, u"Label42"_s, u"По горизонтали"_s, QRect(8, 34, 100, 17));
    ComboBox20 = placedWidget<QComboBox>(panel15, u"ComboBox20"_s, QRect(110, 31, 300, 22));
    for (const std::string &item : processing::histogramAbscissaItems())
        ComboBox20->addItem(fromUtf8(item));
    ComboBox20->setCurrentIndex(0);
    CheckBox50 = placedControl<QCheckBox>(panel15, u"CheckBox50"_s,
            u"Показать графиком (не гистограммой)"_s, QRect(8, 60, 260, 20));
    CheckBox51 = placedControl<QCheckBox>(
            panel15, u"CheckBox51"_s, u"Вывести значения"_s, QRect(276, 60, 150, 20));
    // The three "Сохранить" buttons are told apart by a caption over each.
    const int top = 24;
    BitBtn14 = panelButton(panel15, u"BitBtn14"_s, u"Копировать"_s,
            u"Копировать данные гистограммы в буфер обмена"_s, QRect(430, top, 100, 24));
    BitBtn13 = panelButton(panel15, u"BitBtn13"_s, u"Сохранить"_s,
            u"Сохранить данные гистограммы в текстовый файл"_s, QRect(536, top, 100, 24));
    BitBtn52 = panelButton(panel15, u"BitBtn52"_s, u"Сохранить"_s,
            u"Сохранить данные гистограммы в файл Excel"_s, QRect(642, top, 100, 24));
    BitBtn15 = panelButton(panel15, u"BitBtn15"_s, u"Сохранить"_s,
            u"Сохранить гистограмму в точечный рисунок"_s, QRect(748, top, 100, 24));
    BitBtn20 = panelButton(panel15, u"BitBtn20"_s, u"Печать"_s, u"Распечатать гистограмму"_s,
            QRect(854, top, 100, 24));
    // The left edges repeat those of the three save buttons, and the width of 100 matches theirs,
    // so a moved button needs its caption moved too.
    const std::array<std::pair<QString, int>, 3> captions{
            {{u"текст"_s, 536}, {u"Excel"_s, 642}, {u"рисунок"_s, 748}}};
    for (const auto &[text, left] : captions)
        caption(panel15, text, left, 6, 100)->setAlignment(Qt::AlignHCenter);
    parts.BitBtn17->setToolTip(u"Скрыть гистограмму и показать обычную диаграмму"_s);
    parts.BitBtn16->setToolTip(u"Показать / скрыть гистограмму"_s);

    QCustomPlot &chart = *parts.Chart2;
    chart.setBackground(Qt::white);
    // The panel covers the top of the chart; the plot starts below it.
    chart.plotLayout()->setMargins(QMargins(35, 90, 5, 10));
    chart.xAxis->grid()->setVisible(false);
    chart.xAxis->setTicks(false);
    chart.xAxis->setSubTicks(false);
    chart.yAxis->grid()->setPen(QPen(Qt::gray, 0, Qt::DotLine));
    chart.xAxis->setLabel(u"Номер цикла"_s);
    // Stands in the title until fill sets the lines of the computed data.
    chartTitle(chart).setText(u"---"_s);

    // The handlers below hold this object but are bound to the life of panel15, so the object has
    // to be there as long as the panel can send signals.
    auto redraw = [this] { m_host.requestRedraw(data::RedrawCause::View); };
    // activated comes only from the user's choice, so code that sets an index causes no redraw.
    // The check boxes use toggled, which a change from code raises as well.
    QObject::connect(quantities, &QComboBox::activated, panel15, redraw);
    QObject::connect(ComboBox20, &QComboBox::activated, panel15, redraw);
    QObject::connect(CheckBox50, &QCheckBox::toggled, panel15, redraw);
    QObject::connect(CheckBox51, &QCheckBox::toggled, panel15, redraw);
    QObject::connect(BitBtn13, &QPushButton::clicked, panel15, [this] { BitBtn13Click(); });
    QObject::connect(BitBtn14, &QPushButton::clicked, panel15, [this] { BitBtn14Click(); });
    QObject::connect(BitBtn52, &QPushButton::clicked, panel15, [this] { BitBtn52Click(); });
    QObject::connect(BitBtn15, &QPushButton::clicked, panel15, [this] { BitBtn15Click(); });
    QObject::connect(BitBtn20, &QPushButton::clicked, panel15, [this] { BitBtn20Click(); });
    QObject::connect(parts.BitBtn16, &QPushButton::clicked, panel15, [this] { swapHistogram(); });
    // Besides changing the views, this button removes the style sheets of both edits, which
    // returns them to their normal look.
    QObject::connect(parts.BitBtn17, &QPushButton::clicked, panel15, [this] {
        swapHistogram();
        for (QLineEdit *edit : {m_parts.Edit25, m_parts.Edit26})
            edit->setStyleSheet(QString());
    });
    QObject::connect(&chartTitle(chart), &QCPTextElement::clicked, panel15,
            [this](QMouseEvent *) { Chart2TitleClick(); });
}

// An empty choice has index -1 and is clamped to 0, so the first entry stands in for it. The casts
// take a list position for an enumerator's value: the entries of the abscissa box and of
// ComboBox22 and ComboBox23 must keep the order of their enumerations. The upper limits 4, 2 and 5
// have to grow with those lists, or a new last entry would be read as the one before it.
processing::HistogramSettings ReportHistogramPanel::settings() const
{
    processing::HistogramSettings s;
    s.ComboBox19 = std::clamp(
            m_parts.ComboBox19->currentIndex(), 0, processing::HistogramQuantityCount - 1);
    s.ComboBox20 = static_cast<processing::HistogramAbscissa>(
            std::clamp(ComboBox20->currentIndex(), 0, 4));
    s.Units = m_host.unitChoice();
    s.ComboBox22 = static_cast<processing::SpecialOperand>(
            std::clamp(m_parts.ComboBox22->currentIndex(), 0, 2));
    s.ComboBox23 = static_cast<processing::SpecialOperator>(
            std::clamp(m_parts.ComboBox23->currentIndex(), 0, 5));
    s.CheckBox61 = m_parts.CheckBox61->isChecked();
    s.Edit25 = m_parts.Edit25->text().toStdString();
    s.Edit26 = m_parts.Edit26->text().toStdString();
    s.Separator = regionalDecimalSeparator();
    return s;
}

processing::HistogramData ReportHistogramPanel::histogram() const
{
    const data::OpenDataStore &store = m_host.openData();
    const data::DataSelection &selection = store.Selection;
    // The step is brought into 1 to 10, so 0 counts as step 1 and 12 as step 10. Block and cycle
    // are passed on as they stand.
    return processing::fillReportHistogram(store, selection.ActiveBlock, selection.ActiveCycle,
            std::clamp(selection.ActiveStep, 1, 10), settings());
}

void ReportHistogramPanel::prepareSeries()
{
    QCustomPlot &chart = *m_parts.Chart2;
    // The chart owns its series and labels and deletes them here, so no pointer to one may be kept
    // from one pass to the next. Labels are items, not plottables, and would stay behind without
    // the second call.
    chart.clearPlottables();
    chart.clearItems();
}

void ReportHistogramPanel::fill()
{
    prepareSeries();
    QCustomPlot &chart = *m_parts.Chart2;
    const processing::HistogramData data = histogram();
    chart.xAxis->setLabel(fromUtf8(data.AxisTitle));
    const bool line = CheckBox50->isChecked();
    const bool marks = CheckBox51->isChecked();
    // Serves twice: as the width of the bars and, for lines too, as the free margin at both ends
    // of the horizontal axis.
    const double width = barWidth(data.Points);
    // The marker size follows the chosen line width: index 0 gives 3, index 2 gives 5, and an
    // empty choice counts as index 0.
    const int marker = std::max(0, m_parts.ComboBoxEx1->currentIndex()) + 3;
    const char separator = regionalDecimalSeparator();
    for (std::size_t i = 0; i < data.Points.size(); ++i) {
        const processing::HistogramPoint &p = data.Points[i];
        const QColor colour = m_host.paletteColour(p.ColourIndex);
        if (line) {
            // Each point and the segment that reaches it carry the point's colour.
            auto *curve = new QCPCurve(chart.xAxis, chart.yAxis);
            QVector<double> x{p.X};
            QVector<double> y{p.Y};
            // The previous point goes in front, so the curve runs from it to this one. With points
            // (1, 5) and (2, 7) the second curve holds 1, 2 and 5, 7. The first point has no
            // predecessor and its curve is a lone marker. A curve joins its points in the given
            // order, so a segment may also run back to a smaller abscissa.
            if (i > 0) {
                x.prepend(data.Points[i - 1].X);
                y.prepend(data.Points[i - 1].Y);
            }
            curve->setData(x, y);
            curve->setPen(QPen(colour, 1));
            QCPScatterStyle style(QCPScatterStyle::ssDisc, colour, colour, marker);
            curve->setScatterStyle(style);
            if (i > 0)
                curve->setScatterSkip(0);
        } else {
            // A bar series has one brush for all its bars, so a series per point is what lets the
            // colours differ.
            auto *bar = new QCPBars(chart.xAxis, chart.yAxis);
            bar->setData({p.X}, {p.Y});
            bar->setWidth(width);
            bar->setPen(QPen(colour.darker(130)));
            bar->setBrush(colour);
        }
        if (marks) {
            auto *label = new QCPItemText(&chart);
            label->position->setCoords(p.X, p.Y);
            // The text's bottom centre is pinned to the point, which puts the value above it. In
            // line mode the abscissa stands on a first line over the value.
            label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            const QString y = fromUtf8(common::FloatToText(p.Y, separator));
            label->setText(line ? fromUtf8(common::FloatToText(p.X, separator)) + u'\n' + y : y);
        }
    }
    QStringList title;
    for (const std::string &text : data.TitleLines)
        title << fromUtf8(text);
    chartTitle(chart).setText(title.join(u'\n'));
    // Fits the axes to the series just made; the ranges widened below start from this result, so
    // it has to come first.
    chart.rescaleAxes();
    QCPRange values = chart.yAxis->range();
    // Bars are measured from zero, so zero must be in view; a line may start higher up.
    if (!line)
        values.expand(0.0);
    // The margin is 5 % of the visible span, or 1 where the span is zero. Bars of 20 and 60 span 0
    // to 60, so the pad is 3 and the axis ends at 63, while its lower end stays at 0 so that the
    // bars stand on the axis. A line from -10 to 30 gets a pad of 2 at both ends: -12 to 32.
    const double pad = values.size() > 0.0 ? values.size() * 0.05 : 1.0;
    chart.yAxis->setRange(values.lower - (values.lower < 0.0 ? pad : 0.0), values.upper + pad);
    QCPRange keys = chart.xAxis->range();
    chart.xAxis->setRange(keys.lower - width, keys.upper + width);
    chart.xAxis->setTicks(true);
    chart.xAxis->setTickLength(0, 0);
    chart.xAxis->setSubTicks(false);
    // The chart shows none of the changes above until it is replotted.
    chart.replot();
}

void ReportHistogramPanel::BitBtn13Click()
{
    m_host.saveToChosenFile(
            u"Сохранить"_s, u"Текстовые файлы (*.txt)"_s, u"txt"_s, [this](const QString &file) {
                // Settings and data are read when the host calls back with a file name.
                // histogram() reads the controls again by itself; both readings agree because
                // nothing runs between them. The result tells the host whether the file was
                // written.
                const processing::HistogramSettings s = settings();
                return static_cast<bool>(processing::saveHistogramTextFile(
                        file.toStdString(), histogram(), s.ComboBox19, s.ComboBox20, s.Separator));
            });
}

void ReportHistogramPanel::BitBtn14Click()
{
    const processing::HistogramSettings s = settings();
    const QString text =
            fromUtf8(processing::histogramClipboardText(histogram(), s.ComboBox19, s.Separator));
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        m_host.showMessage(fromUtf8(processing::CopyFailedMessage));
        return;
    }
    clipboard->setText(text);
    // setText reports no failure, so the text is read back: a clipboard that did not take it shows
    // up as a difference, and the user is told instead of being shown the success status.
    if (clipboard->text() != text) {
        m_host.showMessage(fromUtf8(processing::CopyFailedMessage));
        return;
    }
    m_host.ShowTransientStatus(u" Данные скопированы в буфер обмена"_s);
}

void ReportHistogramPanel::BitBtn52Click()
{
    const QString chosen =
            m_host.chooseSaveName(u"Сохранить"_s, u"Файлы MS Excel (*.xlsx)"_s, u"xlsx"_s);
    // Without a name nothing is computed or written, and no message appears.
    if (chosen.isEmpty())
        return;
    const processing::HistogramSettings s = settings();
    // Unlike the text exports, the workbook is given no decimal separator.
    if (!processing::saveHistogramWorkbook(
                chosen.toStdString(), histogram(), s.ComboBox19, s.ComboBox20))
        m_host.showMessage(fromUtf8(processing::SaveFailedMessage));
}

void ReportHistogramPanel::BitBtn15Click()
{
    m_host.saveBitmapPicture(*m_parts.Chart2);
}

void ReportHistogramPanel::BitBtn20Click()
{
    m_host.printWholeChart(*m_parts.Chart2);
}

void ReportHistogramPanel::swapHistogram()
{
    // Both branches check a button rather than uncheck one, because an exclusive radio button
    // cannot be switched off by itself; checking its partner does that. If neither is checked,
    // RadioButton30 is chosen.
    if (m_parts.RadioButton30->isChecked())
        m_parts.RadioButton31->setChecked(true);
    else
        m_parts.RadioButton30->setChecked(true);
    m_host.requestRedraw(data::RedrawCause::View);
}

void ReportHistogramPanel::Chart2TitleClick()
{
    // The title opens the time window only when CheckBox61 is off and the chosen quantity depends
    // on that window; otherwise the click does nothing.
    if (m_parts.CheckBox61->isChecked())
        return;
    if (!processing::isTimeWindowQuantity(m_parts.ComboBox19->currentIndex()))
        return;
    m_host.showReportTimeWindow();
}

} // namespace ovalis::ui
