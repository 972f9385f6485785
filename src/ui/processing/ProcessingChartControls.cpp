#include "ui/processing/ProcessingChartControls.h"

#include "core/data/OpenDataStore.h"
#include "core/processing/views/AcDiagramPass.h"
#include "ui/processing/ChartPanelHost.h"
#include "ui/widgets/ChartPictures.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/EventHook.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/StatusBar.h"

#include <QCheckBox>
#include <QFrame>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    QPushButton *quickButton(
            QWidget *panel, const QString &name, const QString &text, const QString &hint, int top)
    {
        auto *button = placedControl<QPushButton>(panel, name, text, QRect(30, top, 24, 20));
        button->setToolTip(hint);
        return button;
    }

} // namespace

ProcessingChartControls::ProcessingChartControls(ChartPanelHost &host, ChartControlsParts parts)
    : m_host(host),
      m_parts(std::move(parts))
{
    const QString redraw = u"Принудительно перерисовать диаграмму"_s;
    const QString bitmap = u"Сохранить текущий вид диаграммы в точечный рисунок"_s;
    const QString picture = u"Сохранить текущий вид диаграммы в рисунок wmf"_s;
    const QString print = u"Распечатать диаграмму"_s;
    QFrame *panel17 = m_parts.Panel17;
    QFrame *panel18 = m_parts.Panel18;
    // A second column beside the settings, table and histogram buttons of each quick panel,
    // which keeps the panel short enough for a small window.
    for (QFrame *panel : {panel17, panel18})
        panel->resize(2 * 28, 90);
    BitBtn25 = quickButton(panel17, u"BitBtn25"_s, u"R"_s, redraw, 2);
    BitBtn22 = quickButton(panel17, u"BitBtn22"_s, u"Р"_s, bitmap, 24);
    BitBtn91 = quickButton(panel17, u"BitBtn91"_s, u"wmf"_s, picture, 46);
    BitBtn21 = quickButton(panel17, u"BitBtn21"_s, u"П"_s, print, 68);
    BitBtn31 = quickButton(panel18, u"BitBtn31"_s, u"R"_s, redraw, 2);
    BitBtn28 = quickButton(panel18, u"BitBtn28"_s, u"Р"_s, bitmap, 24);
    BitBtn92 = quickButton(panel18, u"BitBtn92"_s, u"wmf"_s, picture, 46);
    BitBtn27 = quickButton(panel18, u"BitBtn27"_s, u"П"_s, print, 68);
    for (QPushButton *small : {BitBtn91, BitBtn92})
        small->setStyleSheet(u"padding: 0px; font-size: 7pt"_s);

    const auto handle = [this](QPushButton *button, void (ProcessingChartControls::*click)()) {
        QObject::connect(
                button, &QPushButton::clicked, button, [this, click] { (this->*click)(); });
    };
    handle(BitBtn25, &ProcessingChartControls::BitBtn25Click);
    handle(BitBtn31, &ProcessingChartControls::BitBtn31Click);
    handle(BitBtn22, &ProcessingChartControls::BitBtn22Click);
    handle(BitBtn28, &ProcessingChartControls::BitBtn28Click);
    handle(BitBtn91, &ProcessingChartControls::BitBtn91Click);
    handle(BitBtn92, &ProcessingChartControls::BitBtn92Click);
    handle(BitBtn21, &ProcessingChartControls::BitBtn21Click);
    handle(BitBtn27, &ProcessingChartControls::BitBtn27Click);
    QCustomPlot *chart1 = m_parts.Chart1;
    QCustomPlot *chart3 = m_parts.Chart3;
    QObject::connect(chart1, &QCustomPlot::mousePress, chart1, [this] { Chart1MouseDown(); });
    QObject::connect(chart3, &QCustomPlot::mousePress, chart3, [this] { Chart3MouseDown(); });
    QObject::connect(chart1, &QCustomPlot::plottableClick, chart1,
            [this](QCPAbstractPlottable *series, int k, QMouseEvent *event) {
                Chart1ClickSeries(series, k, *event);
            });
    QObject::connect(chart3, &QCustomPlot::plottableClick, chart3,
            [this](QCPAbstractPlottable *series, int k, QMouseEvent *event) {
                Chart3ClickSeries(series, k, *event);
            });

    // The picked point's read-out is longer than the panel's own width.
    m_parts.StatusBar1->stretchLastPanel();

    for (const auto &[widget, area] : m_parts.Help) {
        widget->setMouseTracking(true);
        widget->installEventFilter(new EventHook(
                QEvent::MouseMove, [this, a = area] { m_host.showContextHelp(a); }, widget));
    }
}

void ProcessingChartControls::showPanels(const processing::ReadoutPanels &panels)
{
    m_parts.StatusBar1->setPanelText(0, fromUtf8(panels.Panel0));
    m_parts.StatusBar1->setPanelText(1, fromUtf8(panels.Panel1));
    m_parts.StatusBar1->setPanelText(2, fromUtf8(panels.Panel2));
}

void ProcessingChartControls::Chart1MouseDown()
{
    showPanels(processing::chart1PressPanels(m_parts.CheckBox3->isChecked()));
}

void ProcessingChartControls::Chart3MouseDown()
{
    showPanels(processing::chart3PressPanels());
}

void ProcessingChartControls::Chart1ClickSeries(
        QCPAbstractPlottable *series, int k, const QMouseEvent &event)
{
    // Only the active step's points answer; the active point, the overlay and the steps' lines
    // do not. The step's own line lies over its points, so the points are asked themselves.
    QCPCurve *points = orderedSeries(*m_parts.Chart1, 0);
    if (series == nullptr || points == nullptr)
        return;
    const QPointF at = event.position();
    if (series != points) {
        QVariant details;
        const double distance = points->selectTest(at, false, &details);
        if (distance < 0.0 || distance >= m_parts.Chart1->selectionTolerance())
            return;
        k = details.value<QCPDataSelection>().dataRange().begin();
    }
    // The series may hold only what its pixels show of the step: each datum knows its point.
    if (k < 0 || k >= points->dataCount())
        return;
    k = static_cast<int>(points->data()->at(k)->t);
    const data::OpenDataStore &store = m_host.openData();
    const auto [block, cycle, step] = Series1Step;
    if (block < 1 || block > store.BlockCount() || !data::isCycle(cycle) || !data::isStep(step))
        return;
    const double x = points->keyAxis()->pixelToCoord(at.x());
    const double y = points->valueAxis()->pixelToCoord(at.y());
    const auto panels = processing::Chart1ClickSeries(store.block(block).step(cycle, step), k, x, y,
            m_host.shownDcType(), m_host.unitChoice(), regionalDecimalSeparator());
    if (panels)
        showPanels(*panels);
}

void ProcessingChartControls::Chart3ClickSeries(
        QCPAbstractPlottable *series, int k, const QMouseEvent &event)
{
    if (series == nullptr)
        return;
    const data::OpenDataStore &store = m_host.openData();
    const QPointF at = event.position();
    const double x = series->keyAxis()->pixelToCoord(at.x());
    const double y = series->valueAxis()->pixelToCoord(at.y());
    QCustomPlot &chart = *m_parts.Chart3;
    const processing::StepSeriesPositions positions(store, processing::FixedAcSeriesCount);
    const processing::SeriesOfStep isSeries = [&](int b, int c, int s) {
        const int position = positions.of(b, c, s);
        return position >= processing::FixedAcSeriesCount
                && orderedSeries(chart, position) == series;
    };
    showPanels(processing::Chart3ClickSeries(store, isSeries, k, x, y, m_host.selectedAcType(),
            m_host.unitChoice(), regionalDecimalSeparator()));
}

void ProcessingChartControls::saveBitmap(QCustomPlot &chart)
{
    m_host.saveBitmapPicture(chart);
}

void ProcessingChartControls::savePicture(QCustomPlot &chart)
{
    // The vector picture: SVG, or a PDF page when the name asks for one.
    m_host.saveToChosenFile(u"Сохранить рисунок"_s, u"Рисунки SVG (*.svg);;PDF (*.pdf)"_s, u"svg"_s,
            [&chart](const QString &file) {
                return file.endsWith(u".pdf"_s, Qt::CaseInsensitive) ? saveChartPdf(chart, file)
                                                                     : saveChartSvg(chart, file);
            });
}

void ProcessingChartControls::BitBtn22Click()
{
    saveBitmap(*m_parts.Chart1);
}

void ProcessingChartControls::BitBtn28Click()
{
    saveBitmap(*m_parts.Chart3);
}

void ProcessingChartControls::BitBtn91Click()
{
    savePicture(*m_parts.Chart1);
}

void ProcessingChartControls::BitBtn92Click()
{
    savePicture(*m_parts.Chart3);
}

void ProcessingChartControls::BitBtn21Click()
{
    m_host.printWholeChart(*m_parts.Chart1);
}

void ProcessingChartControls::BitBtn27Click()
{
    m_host.printWholeChart(*m_parts.Chart3);
}

void ProcessingChartControls::BitBtn25Click()
{
    m_host.requestRedraw(data::RedrawCause::Data);
}

void ProcessingChartControls::BitBtn31Click()
{
    m_host.requestRedraw(data::RedrawCause::Data);
}

} // namespace ovalis::ui
