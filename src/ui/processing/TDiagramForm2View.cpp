/*
 * Builds the settings pages for axes, margins and title, and carries their state to the look of
 * the three charts. A change either calls ApplyChartSettings, which gathers the controls, lets the
 * core turn them into appearances and touches just the charts whose appearance differs, or
 * requests a redraw of the view. The empty space at the axis ends works separately:
 * ProcessingAxisOffsets is read by padAxisOffsets just before Chart1 or Chart3 is drawn.
 * buildViewSettings must run before connectViewHandlers, which connects the widgets it creates.
 */
#include "core/common/NumericHelpers.h"
#include "core/processing/views/ChartViewSettings.h"
#include "core/processing/views/ProcessingUnits.h"
#include "ui/processing/ProcessingControls.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/processing/TafelTab.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/ChartTitle.h"
#include "ui/widgets/FormControls.h"

#include <tuple>

using namespace Qt::StringLiterals;

using ovalis::ui::build::control;
using ovalis::ui::build::listBox;

namespace ovalis::ui {

namespace {

    // The lists are picked from by index when the pages are built, while itemNumber reads the
    // text. Inserting an entry ahead of a default item therefore changes the default: item 0 here
    // is 8 and item 1 is 10.
    const QStringList FontSizes{u"8"_s, u"10"_s, u"12"_s, u"14"_s, u"16"_s, u"18"_s, u"20"_s,
            u"24"_s, u"30"_s, u"40"_s, u"50"_s};
    const QStringList Angles{u"0"_s, u"90"_s, u"180"_s, u"270"_s};
    const QStringList Increments{u"10000"_s, u"1000"_s, u"100"_s, u"10"_s, u"1"_s, u"0.1"_s,
            u"0.01"_s, u"0.001"_s, u"0.0001"_s, u"0.00001"_s};

    /// The controls of one axis tab, built alike on "ОсьX" and "ОсьY".
    struct AxisTab
    {
        QCheckBox *Visible;
        QCheckBox *Grid;
        QComboBox *Increment;
        QCheckBox *Labels;
        QComboBox *LabelFont;
        QComboBox *LabelAngle;
        QCheckBox *Title;
        QComboBox *TitleFont;
        QComboBox *TitleAngle;
    };

    // Object names for one axis tab, in the same field order as AxisTab. Both are filled by
    // position, so the orders have to be kept alike.
    struct AxisNames
    {
        const char16_t *Visible, *Grid, *Increment, *Labels, *LabelFont, *LabelAngle, *Title,
                *TitleFont, *TitleAngle;
    };

    // Makes the controls and returns pointers to them; the caller stores these in the form's own
    // members, since the struct itself is temporary.
    AxisTab axisTab(QWidget *page, const AxisNames &n)
    {
        AxisTab t{};
        t.Visible = control<QCheckBox>(page, n.Visible, u"Видна"_s, 4, 150, 100);
        t.Grid = control<QCheckBox>(page, n.Grid, u"Вспомогательные линии"_s, 4, 170, 220);
        caption(page, u"Разрешение"_s, 4, 194, 140);
        // Item 9 is the last and smallest increment, 0.00001, so at the start the lower limit on
        // the label step is as low as the list allows.
        t.Increment = listBox(page, n.Increment, Increments, 9, QRect(150, 192, 80, 20));
        t.Labels = control<QCheckBox>(page, n.Labels, u"Метки"_s, 4, 218, 220);
        caption(page, u"Размер шрифта меток"_s, 4, 242, 144);
        t.LabelFont = listBox(page, n.LabelFont, FontSizes, 0, QRect(150, 240, 80, 20));
        caption(page, u"Ориентация  меток"_s, 4, 266, 144);
        t.LabelAngle = listBox(page, n.LabelAngle, Angles, 0, QRect(150, 264, 80, 20));
        t.Title = control<QCheckBox>(page, n.Title, u"Подпись оси"_s, 4, 290, 220);
        caption(page, u"Размер шрифта подписи"_s, 4, 314, 144);
        t.TitleFont = listBox(page, n.TitleFont, FontSizes, 0, QRect(150, 312, 80, 20));
        caption(page, u"Ориентация подписи"_s, 4, 338, 144);
        t.TitleAngle = listBox(page, n.TitleAngle, Angles, 0, QRect(150, 336, 80, 20));
        // The boxes are checked before the form's members point at them, thus before
        // connectViewHandlers can connect them, and no settings pass is set off.
        for (QCheckBox *box : {t.Visible, t.Grid, t.Labels, t.Title})
            box->setChecked(true);
        return t;
    }

    // Reads the text shown, not the index: "12" gives 12, while an empty box or text that is no
    // whole number gives the fallback.
    int itemNumber(const QComboBox *box, int fallback)
    {
        bool ok = false;
        const int value = box->currentText().toInt(&ok);
        return ok ? value : fallback;
    }

    // Takes the state of one axis as plain values. The increment stays text, so reading it as a
    // number is left to the core.
    processing::AxisControls axisControls(const AxisTab &t, const QComboBox *thickness)
    {
        processing::AxisControls a;
        a.Visible = t.Visible->isChecked();
        a.LabelFontSize = itemNumber(t.LabelFont, 8);
        a.Increment = t.Increment->currentText().toStdString();
        a.Grid = t.Grid->isChecked();
        a.LabelAngle = itemNumber(t.LabelAngle, 0);
        a.TitleVisible = t.Title->isChecked();
        a.TitleFontSize = itemNumber(t.TitleFont, 8);
        a.TitleAngle = itemNumber(t.TitleAngle, 0);
        a.Labels = t.Labels->isChecked();
        // currentIndex is -1 while nothing is selected; that counts as the first thickness.
        a.Thickness = std::max(thickness->currentIndex(), 0);
        return a;
    }

    // Drops the alpha byte: opaque red, 0xFFFF0000, becomes 0xFF0000.
    unsigned rgbOf(const QColor &colour)
    {
        return static_cast<unsigned>(colour.rgb()) & 0xFFFFFFU;
    }

    // The reverse of rgbOf. The alpha byte is filled in, so the colour is always opaque.
    QColor colourOf(unsigned rgb)
    {
        return QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000U));
    }

    /// A ticker whose step between labels never falls below the chosen increment.
    class IncrementTicker : public QCPAxisTicker
    {
    public:
        explicit IncrementTicker(double increment) : m_increment(increment) { }

        double increment() const { return m_increment; }

    protected:
        // The library's own step wins as long as it is larger. With an increment of 1, a step of
        // 0.5 becomes 1 and a step of 20 stays 20.
        double getTickStep(const QCPRange &range) override
        {
            return std::max(QCPAxisTicker::getTickStep(range), m_increment);
        }

    private:
        double m_increment;
    };

    /// The window library turns labels counter-clockwise; the chart turns them clockwise
    /// within a quarter turn either way.
    double labelRotation(int angle)
    {
        // Brings any angle into 0 to 359 first, negative ones too: -90 % 360 is -90, plus 360 is
        // 270, and 270 gives 90.0. Angles other than 90 and 270, 180 among them, leave the labels
        // level.
        switch (((angle % 360) + 360) % 360) {
        case 90:
            return -90.0;
        case 270:
            return 90.0;
        default:
            return 0.0;
        }
    }

    // Increment, Grid, Labels, TickWidth and TickLength are optional: when one holds no value,
    // that property of the axis keeps what it has. The other fields are written on every call.
    void applyAxis(QCPAxis *axis, const processing::AxisAppearance &a, const QColor &axisColour)
    {
        axis->setVisible(a.Visible);
        QFont labels = axis->tickLabelFont();
        labels.setPointSize(a.LabelFontSize);
        axis->setTickLabelFont(labels);
        if (a.Increment) {
            // An axis whose ticker is of another type gives null here and receives a new one. A
            // ticker that already has the same increment is kept, so repeated passes do not
            // replace it.
            const auto *ticker = dynamic_cast<const IncrementTicker *>(axis->ticker().data());
            if (ticker == nullptr || ticker->increment() != *a.Increment)
                axis->setTicker(QSharedPointer<IncrementTicker>::create(*a.Increment));
        }
        if (a.Grid)
            axis->grid()->setVisible(*a.Grid);
        axis->setTickLabelRotation(labelRotation(a.LabelAngle));
        QFont title = axis->labelFont();
        title.setPointSize(a.TitleFontSize);
        axis->setLabelFont(title);
        // The title keeps its text for the pass; a hidden one draws in no colour.
        axis->setLabelColor(a.TitleVisible ? axisColour : QColor(Qt::transparent));
        if (a.Labels)
            axis->setTickLabels(*a.Labels);
        axis->setBasePen(QPen(axisColour, a.LineWidth));
        // Without a width of its own the tick takes the one in use, and just the colour changes.
        const int tickWidth = a.TickWidth.value_or(axis->tickPen().width());
        axis->setTickPen(QPen(axisColour, tickWidth));
        axis->setSubTickPen(QPen(axisColour, tickWidth));
        if (a.TickLength) {
            // The first argument is the length towards the inside of the plot, so the ticks point
            // outwards alone. Sub-ticks get half the length.
            axis->setTickLength(0, *a.TickLength);
            axis->setSubTickLength(0, *a.TickLength / 2);
        }
        axis->setTickLabelColor(axisColour);
    }

    // Sets properties without drawing; the caller requests the replot. The top and right axes, the
    // title and the margins are touched just when the appearance or the chart has something for
    // them.
    void applyChart(QCustomPlot &chart, const processing::ChartAppearance &c)
    {
        const QColor axisColour = colourOf(c.AxisColour);
        applyAxis(chart.xAxis, c.Horizontal, axisColour);
        applyAxis(chart.yAxis, c.Vertical, axisColour);
        const QColor background = colourOf(c.Background);
        chart.setBackground(background);
        // The chart's background fills the plot area already: an opaque colour painted over it
        // again changes no pixel and costs a fill of the whole area at every replot.
        chart.axisRect()->setBackground(
                background.alpha() == 255 ? QBrush(Qt::NoBrush) : QBrush(background));
        // Width 0 makes a cosmetic pen, one pixel wide at any scale.
        for (QCPAxis *axis : {chart.xAxis, chart.yAxis})
            axis->grid()->setPen(QPen(colourOf(c.GridColour), 0, Qt::DotLine));
        if (c.FrameVisible) {
            // The frame is the top and right axis lines, without ticks or labels.
            for (QCPAxis *side : {chart.xAxis2, chart.yAxis2}) {
                side->setVisible(*c.FrameVisible);
                side->setTicks(false);
                side->setTickLabels(false);
                side->setBasePen(QPen(axisColour, c.FrameWidth.value_or(0)));
            }
        }
        // A title is looked up but never created here. One made later is picked up through
        // setChartTitle, which runs the settings again.
        if (QCPTextElement *title = existingChartTitle(chart)) {
            QFont font = title->font();
            font.setPointSize(c.TitleFontSize);
            title->setFont(font);
            title->setTextColor(axisColour);
            if (c.TitleVisible)
                title->setVisible(*c.TitleVisible);
        }
        if (c.Margin) {
            const processing::Margins &m = *c.Margin;
            QCPLayoutGrid *layout = chart.plotLayout();
            // With KeepTop the present top margin is carried over, so the three others can change
            // without moving the top edge.
            const int top = m.KeepTop ? layout->margins().top() : m.Top;
            const QMargins margins(m.Left, top, m.Right, m.Bottom);
            // Automatic margins have to be switched off first, or the layout would work out its
            // own and overwrite those given. The test spares a layout that already has the wanted
            // state.
            if (layout->autoMargins() != QCP::msNone || layout->margins() != margins) {
                layout->setAutoMargins(QCP::msNone);
                layout->setMargins(margins);
            }
        }
        // What reads the plot area before the next replot sees it with these fonts and margins.
        layOutChart(chart);
    }

} // namespace

// PageControl1 with its named pages and SpeedButton1 to SpeedButton8 must exist already: the pages
// are looked up by object name, and the buttons just get their texts here.
void TDiagramForm2::buildViewSettings()
{
    auto page = [this](const QString &name) { return PageControl1->findChild<QWidget *>(name); };
    QWidget *axisX = page(u"TabSheet2"_s);
    // The names follow the field order of AxisNames, not their numbers: ComboBox8 is the
    // increment, while ComboBox7 is the label font.
    const AxisTab x = axisTab(axisX,
            {u"CheckBox9", u"CheckBox10", u"ComboBox8", u"CheckBox15", u"ComboBox7", u"ComboBox9",
                    u"CheckBox11", u"ComboBox10", u"ComboBox11"});
    CheckBox9 = x.Visible;
    CheckBox10 = x.Grid;
    ComboBox8 = x.Increment;
    CheckBox15 = x.Labels;
    ComboBox7 = x.LabelFont;
    ComboBox9 = x.LabelAngle;
    CheckBox11 = x.Title;
    ComboBox10 = x.TitleFont;
    ComboBox11 = x.TitleAngle;
    BitBtn9 = control<QPushButton>(axisX, u"BitBtn9", u"R"_s, 206, 37, 24, 22);
    BitBtn9->setToolTip(u"Применить максимум и минимум"_s);
    CheckBox12 = control<QCheckBox>(axisX, u"CheckBox12", u"Логарифмическая"_s, 4, 362, 200);
    ComboBox12 = listBox(axisX, u"ComboBox12", {u"1"_s}, 0, QRect(150, 362, 80, 20));
    CheckBox12->hide();
    ComboBox12->hide();

    QWidget *axisY = page(u"TabSheet3"_s);
    // The same layout as the horizontal axis with its own names; here ComboBox2 is the increment
    // and ComboBox1 the label font.
    const AxisTab y = axisTab(axisY,
            {u"CheckBox5", u"CheckBox6", u"ComboBox2", u"CheckBox14", u"ComboBox1", u"ComboBox3",
                    u"CheckBox7", u"ComboBox4", u"ComboBox5"});
    CheckBox5 = y.Visible;
    CheckBox6 = y.Grid;
    ComboBox2 = y.Increment;
    CheckBox14 = y.Labels;
    ComboBox1 = y.LabelFont;
    ComboBox3 = y.LabelAngle;
    CheckBox7 = y.Title;
    ComboBox4 = y.TitleFont;
    ComboBox5 = y.TitleAngle;
    BitBtn8 = control<QPushButton>(axisY, u"BitBtn8", u"R"_s, 206, 37, 24, 22);
    BitBtn8->setToolTip(u"Применить максимум и минимум"_s);
    CheckBox8 = control<QCheckBox>(axisY, u"CheckBox8", u"Логарифмическая"_s, 4, 362, 200);
    ComboBox6 = listBox(axisY, u"ComboBox6", {u"1"_s}, 0, QRect(150, 362, 80, 20));
    CheckBox8->hide();
    ComboBox6->hide();

    QWidget *frame = page(u"TabSheet4"_s);
    caption(frame, u"Отступы от краев"_s, 4, 168, 140);
    Edit1 = placedWidget<QLineEdit>(frame, u"Edit1"_s, QRect(146, 166, 44, 20));
    // The starting text comes from a default ChartViewControls, so the field and the core agree on
    // the default margin without a second copy of it here.
    Edit1->setText(QString::fromStdString(processing::ChartViewControls{}.Edit1));
    SpeedButton9 = control<QPushButton>(frame, u"SpeedButton9", u"+"_s, 192, 166, 20, 20);
    SpeedButton10 = control<QPushButton>(frame, u"SpeedButton10", u"−"_s, 214, 166, 20, 20);

    QWidget *title = page(u"TabSheet5"_s);
    BitBtn7 = control<QPushButton>(title, u"BitBtn7", u"Применить"_s, 4, 138, 100, 22);
    CheckBox13 = control<QCheckBox>(title, u"CheckBox13", u"Показывать заголовок"_s, 4, 170, 220);
    CheckBox13->setChecked(true);
    caption(title, u"Шрифт заголовка"_s, 4, 194, 140);
    // Item 1 is size 10, the same value chartViewControls falls back to when the text cannot be
    // read.
    ComboBox13 = listBox(title, u"ComboBox13", FontSizes, 1, QRect(150, 192, 80, 20));

    // The offset buttons: the decreasing one of each pair reads "−", the increasing one "+".
    const std::array<std::tuple<QPushButton *, const char16_t *, const char16_t *>, 8> offsets{{
            {SpeedButton1, u"−", u"Уменьшить отступ по вертикали"},
            {SpeedButton3, u"−", u"Уменьшить отступ по вертикали"},
            {SpeedButton2, u"+", u"Увеличить отступ по вертикали"},
            {SpeedButton4, u"+", u"Увеличить отступ по вертикали"},
            {SpeedButton5, u"−", u"Уменьшить отступ по горизонтали"},
            {SpeedButton7, u"−", u"Уменьшить отступ по горизонтали"},
            {SpeedButton6, u"+", u"Увеличить отступ по горизонтали"},
            {SpeedButton8, u"+", u"Увеличить отступ по горизонтали"},
    }};
    for (const auto &[button, text, hint] : offsets) {
        button->setText(QString::fromUtf16(text));
        button->setToolTip(QString::fromUtf16(hint));
    }
}

// Controls that change only how a chart looks go to ApplyChartSettings, and those that need the
// diagram gone through again go to requestViewRedraw or a handler that requests it. Each call adds
// connections, so a second call would make every handler run twice.
void TDiagramForm2::connectViewHandlers()
{
    for (QCheckBox *box : {CheckBox9, CheckBox5, CheckBox10, CheckBox6, CheckBox11, CheckBox7,
                 CheckBox15, CheckBox14, CheckBox13})
        connect(box, &QCheckBox::toggled, this, &TDiagramForm2::ApplyChartSettings);
    // activated is sent when the user picks an item, not when code sets the index, so filling or
    // resetting these boxes starts no pass. The check boxes use toggled, which code can set off
    // too.
    for (QComboBox *box : {ComboBox8, ComboBox2, ComboBox9, ComboBox11, ComboBox3, ComboBox5,
                 ComboBox10, ComboBox4})
        connect(box, &QComboBox::activated, this, &TDiagramForm2::ApplyChartSettings);
    // These three font sizes also refresh the result legend, after the settings are in place.
    for (QComboBox *box : {ComboBox7, ComboBox1, ComboBox13})
        connect(box, &QComboBox::activated, this, [this] {
            ApplyChartSettings();
            UpdateResultLegend();
        });
    for (TColorBox *box : {ColorBox2, ColorBox3, ColorBox4})
        connect(box, &QComboBox::activated, this, &TDiagramForm2::ColorBox2Change);
    for (QComboBox *box : {ComboBox6, ComboBox12})
        connect(box, &QComboBox::activated, this, &TDiagramForm2::requestViewRedraw);
    for (QCheckBox *box : {CheckBox8, CheckBox12})
        connect(box, &QCheckBox::toggled, this, &TDiagramForm2::requestViewRedraw);
    for (QPushButton *button : {BitBtn7, BitBtn8, BitBtn9})
        connect(button, &QPushButton::clicked, this, &TDiagramForm2::requestViewRedraw);
    connect(CheckBox3, &QCheckBox::toggled, this, &TDiagramForm2::CheckBox3Click);
    connect(SpeedButton9, &QPushButton::clicked, this, &TDiagramForm2::SpeedButton9Click);
    connect(SpeedButton10, &QPushButton::clicked, this, &TDiagramForm2::SpeedButton10Click);
    // Each row gives the button, whether it acts on the horizontal axis, and whether it increases
    // the offset. The signs must agree with the texts set in buildViewSettings: SpeedButton5 is
    // horizontal and decreasing, and reads "−".
    const std::array<std::tuple<QPushButton *, bool, bool>, 8> offsets{{
            {SpeedButton1, false, false},
            {SpeedButton2, false, true},
            {SpeedButton5, true, false},
            {SpeedButton6, true, true},
            {SpeedButton3, false, false},
            {SpeedButton4, false, true},
            {SpeedButton7, true, false},
            {SpeedButton8, true, true},
    }};
    for (const auto &[button, horizontal, increase] : offsets)
        connect(button, &QPushButton::clicked, this,
                [this, across = horizontal, up = increase] { OffsetButtonClick(across, up); });
    // The two boxes share a handler that works with ComboBox15's item, so a choice in ComboBox21
    // passes the current unit as it stands and then redraws.
    for (QComboBox *box : {ComboBox15, ComboBox21})
        connect(box, &QComboBox::activated, this, &TDiagramForm2::ComboBox15Change);
    connect(ComboBox16, &QComboBox::activated, this, &TDiagramForm2::ComboBox16Change);
    connect(ComboBox17, &QComboBox::activated, this, &TDiagramForm2::ComboBox17Change);
    connect(ComboBox18, &QComboBox::activated, this, &TDiagramForm2::ComboBox18Change);
    // beforeReplot comes before the chart is drawn, so a range changed there is the range drawn in
    // the same replot. Chart2 is not connected and gets no padding.
    for (QCustomPlot *chart : {Chart1, Chart3})
        connect(chart, &QCustomPlot::beforeReplot, this, [this, chart] { padAxisOffsets(chart); });
}

// A snapshot of the controls as plain values, taken anew for each pass, so that the core can work
// without touching widgets.
processing::ChartViewControls TDiagramForm2::chartViewControls() const
{
    processing::ChartViewControls c;
    // The braces fill an AxisTab by position. Several fields have the same type, so two swapped
    // boxes would still compile; the order is that of AxisTab.
    c.Horizontal = axisControls({CheckBox9, CheckBox10, ComboBox8, CheckBox15, ComboBox7, ComboBox9,
                                        CheckBox11, ComboBox10, ComboBox11},
            ComboBoxEx3);
    c.Vertical = axisControls({CheckBox5, CheckBox6, ComboBox2, CheckBox14, ComboBox1, ComboBox3,
                                      CheckBox7, ComboBox4, ComboBox5},
            ComboBoxEx4);
    // Until the palette is filled the boxes hold no colour and the charts keep the defaults.
    for (const auto &[box, rgb] : {std::pair{ColorBox2, &c.Background},
                 std::pair{ColorBox3, &c.GridColour}, std::pair{ColorBox4, &c.AxisColour}})
        if (box->count() > 0)
            *rgb = rgbOf(box->selectedColor());
    c.Edit1 = Edit1->text().toStdString();
    // As with the axis thickness, no selection (-1) counts as item 0.
    c.FrameThickness = std::max(ComboBoxEx5->currentIndex(), 0);
    c.CheckBox13 = CheckBox13->isChecked();
    c.TitleFontSize = itemNumber(ComboBox13, 10);
    c.HorizontalOffset = ProcessingAxisOffsets[0];
    c.VerticalOffset = ProcessingAxisOffsets[1];
    c.Panel17Width = Panel17->width();
    c.Panel18Width = Panel18->width();
    c.ActiveToolPage = PageControl2->currentIndex();
    c.CheckBox54 = CheckBox54->isChecked();
    return c;
}

// Can be called at any time and as often as needed: the comparison with m_chartAppearances keeps
// unchanged charts from being set up and drawn again. The margin message and the two Tafel buttons
// are handled on every call.
void TDiagramForm2::ApplyChartSettings()
{
    UpdateTimeWindowControls();
    const processing::AppliedChartSettings applied =
            processing::ApplyChartSettings(chartViewControls(), regionalDecimalSeparator());
    // Every pass applies the settings again. A chart whose look they leave as it is keeps it and
    // is not drawn again: the pass draws its charts itself, and drawing them once more after it
    // doubled the work of every pass.
    const std::array<std::pair<QCustomPlot *, const processing::ChartAppearance *>, 3> charts{
            {{Chart1, &applied.Chart1}, {Chart2, &applied.Chart2}, {Chart3, &applied.Chart3}}};
    // The index ties each chart to its entry in m_chartAppearances, so the order of the charts
    // array must not depend on anything that changes between passes.
    for (std::size_t c = 0; c < charts.size(); ++c) {
        auto [chart, appearance] = charts[c];
        // Whether a title exists is part of the key. A title made after the last pass turns false
        // into true, so the chart is set up again even though its appearance is the same.
        const std::pair given{*appearance, existingChartTitle(*chart) != nullptr};
        if (m_chartAppearances[c] == given) {
            // What reads the plot area before the next replot sees it as the chart now is.
            layOutChart(*chart);
            continue;
        }
        applyChart(*chart, *appearance);
        m_chartAppearances[c] = given;
        // A queued replot waits for the event loop, and several requests for one chart before then
        // end in a single drawing.
        chart->replot(QCustomPlot::rpQueuedReplot);
    }
    // Each message is shown once until a pass brings none. Passes giving A, A, B, none, A show A,
    // B and then A again. The text is stored before the window opens, so a pass that runs while it
    // is open does not repeat it.
    if (applied.MarginMessage.empty())
        m_marginMessages.clear();
    else if (m_marginMessages.insert(applied.MarginMessage).second)
        m_shell.ShowMessageWindow(fromUtf8(applied.MarginMessage));
    m_tafelTab->BitBtn77->setVisible(applied.TafelButtonsVisible);
    m_tafelTab->BitBtn75->setVisible(applied.TafelButtonsVisible);
}

void TDiagramForm2::setChartTitle(QCustomPlot &chart, const QString &text)
{
    // Must be read before the next line, because chartTitle creates the title when there is none.
    const bool made = existingChartTitle(chart) == nullptr;
    chartTitle(chart).setText(text);
    // The pass applied the settings before it made the title: the title takes them now, or it
    // would keep the chart library's font until some later pass.
    if (made)
        ApplyChartSettings();
}

// Widens each axis range so that the data stay clear of the ends. It runs before every replot, so
// m_paddedRanges remembers per axis the range given, the range set and the plot size in pixels;
// without that record each replot would widen an already widened range.
void TDiagramForm2::padAxisOffsets(QCustomPlot *chart)
{
    bool padAgain = false;
    for (QCPAxis *axis : {chart->xAxis, chart->yAxis}) {
        const bool horizontal = axis == chart->xAxis;
        const int offset = ProcessingAxisOffsets[horizontal ? 0 : 1];
        const int pixels = horizontal ? chart->axisRect()->width() : chart->axisRect()->height();
        QCPRange range = axis->range();
        const auto padded = m_paddedRanges.find(axis);
        // A range equal to the one set last time is our own. Any other was set from outside since
        // then and counts as a new range to pad.
        if (padded != m_paddedRanges.end() && padded->second.Padded == range) {
            // The offset itself is not compared: a changed one takes hold once the range has been
            // set anew or the size differs.
            if (padded->second.Pixels == pixels)
                continue;
            // The plot area changed size since (the window's first pass runs before its layout
            // settles): the space is reckoned again, in pixels of the new size.
            range = padded->second.Given;
            // The axis goes back to the range it was given before anything else is decided, so it
            // is left unpadded if the offset no longer fits the new size.
            axis->setRange(range);
            padAgain = true;
        }
        m_paddedRanges.erase(axis);
        // Leaves the axis as it is when there is no offset or too little room. An offset of 50
        // needs at least 102 pixels, which keeps the divisor below at 2 or more.
        if (offset <= 0 || pixels <= 2 * offset + 1)
            continue;
        // The data keep `offset` pixels of empty space from either end of the axis.
        const double perPixel = range.size() / (pixels - 2 * offset);
        const QCPRange wider(range.lower - offset * perPixel, range.upper + offset * perPixel);
        axis->setRange(wider);
        // The range is read back from the axis instead of taken from `wider`, so that the equality
        // test at the next replot compares with what the axis really holds.
        m_paddedRanges[axis] = {range, pixels, axis->range()};
    }
    // The automatic range fields show the range drawn, between passes too.
    if (padAgain && chart == Chart1)
        writeAutomaticRanges();
}

// On a text the core refuses, the message is shown and both the field and the charts stay as they
// were.
void TDiagramForm2::SpeedButton9Click()
{
    const Result<int> margin =
            processing::marginUp(Edit1->text().toStdString(), regionalDecimalSeparator());
    if (!margin) {
        m_shell.ShowMessageWindow(fromUtf8(margin.message()));
        return;
    }
    Edit1->setText(QString::number(*margin));
    // Called directly because connectViewHandlers does not connect Edit1: writing the field does
    // not start a pass by itself.
    ApplyChartSettings();
}

// The counterpart of SpeedButton9Click; lower limits, like the reading of the text, are left to
// marginDown.
void TDiagramForm2::SpeedButton10Click()
{
    const Result<int> margin =
            processing::marginDown(Edit1->text().toStdString(), regionalDecimalSeparator());
    if (!margin) {
        m_shell.ShowMessageWindow(fromUtf8(margin.message()));
        return;
    }
    Edit1->setText(QString::number(*margin));
    ApplyChartSettings();
}

void TDiagramForm2::OffsetButtonClick(bool horizontal, bool increase)
{
    // Index 0 is the horizontal axis and 1 the vertical, as in padAxisOffsets and
    // chartViewControls. The reference lets the next line change the stored offset in place.
    std::int32_t &offset = ProcessingAxisOffsets[horizontal ? 0 : 1];
    offset = increase ? processing::offsetIncrease(offset) : processing::offsetDecrease(offset);
    requestRedraw(data::RedrawCause::View);
}

// Converts the texts of Edit8, Edit9 and Edit10 after a unit change. SpecialUnitFactors holds the
// factors these texts are written in now, so the old factors go in with the texts and the new ones
// are stored with the results; storing one without the other would make the next conversion start
// from a wrong unit.
void TDiagramForm2::rescaleSpecialEdits(processing::UnitBox box, int item)
{
    const char separator = regionalDecimalSeparator();
    processing::SpecialParameterEdits edits{Edit8->text().toStdString(),
            Edit9->text().toStdString(), Edit10->text().toStdString(), SpecialUnitFactors.Current,
            SpecialUnitFactors.Potential, SpecialUnitFactors.Time};
    const processing::StepReportControls controls = stepReportControls();
    const processing::UnitRescale rescaled = processing::rescaleSpecialEdits(
            edits, box, item, controls.ComboBox22, controls.ComboBox24, separator);
    // A field is written just when its text differs, because setText moves the cursor and sends a
    // change signal.
    for (const auto &[edit, text] :
            {std::pair{Edit8, &rescaled.Edits.Edit8}, std::pair{Edit9, &rescaled.Edits.Edit9},
                    std::pair{Edit10, &rescaled.Edits.Edit10}})
        if (fromUtf8(*text) != edit->text())
            edit->setText(fromUtf8(*text));
    SpecialUnitFactors = {rescaled.Edits.CurrentFactor, rescaled.Edits.PotentialFactor,
            rescaled.Edits.TimeFactor};
    // Shown last, when the fields and the factors already agree with each other.
    for (const std::string &message : rescaled.Messages)
        m_shell.ShowMessageWindow(fromUtf8(message));
}

// The fields are converted before the redraw is requested, so the redraw finds texts and factors
// in the new unit. The potential and time handlers keep the same order.
void TDiagramForm2::ComboBox15Change()
{
    rescaleSpecialEdits(processing::UnitBox::Current, ComboBox15->currentIndex());
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::ComboBox16Change()
{
    rescaleSpecialEdits(processing::UnitBox::Potential, ComboBox16->currentIndex());
    requestRedraw(data::RedrawCause::View);
}

// No conversion here: the special fields carry factors for current, potential and time, and none
// for charge.
void TDiagramForm2::ComboBox17Change()
{
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::ComboBox18Change()
{
    rescaleSpecialEdits(processing::UnitBox::Time, ComboBox18->currentIndex());
    requestRedraw(data::RedrawCause::View);
}

// Serves ColorBox2, ColorBox3 and ColorBox4. The grids are scroll areas, which paint on their
// viewport, so that is the widget to update.
void TDiagramForm2::ColorBox2Change()
{
    ApplyChartSettings();
    for (QAbstractScrollArea *grid :
            std::initializer_list<QAbstractScrollArea *>{StringGrid3, StringGrid2, StringGrid1})
        grid->viewport()->update();
}

// The panel is hidden whichever way the box was toggled; nothing here shows it again.
void TDiagramForm2::CheckBox3Click()
{
    Panel8->hide();
    requestRedraw(data::RedrawCause::View);
}

} // namespace ovalis::ui
