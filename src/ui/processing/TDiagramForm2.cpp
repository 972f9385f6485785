/*
 * Builds the processing window and wires it together: panels, charts, grids and tool tabs are
 * created first, then handed as pointers to helper objects, then connected to handlers. Later
 * build steps use controls made by earlier ones, so their order matters. The tool tabs reach the
 * window through its ToolHost side. requestRedraw leaves a request with the store, while redrawNow
 * also runs the Timer1 handler at once.
 */
#include "ui/processing/TDiagramForm2.h"

#include "core/data/OpenDataStore.h"
#include "core/processing/views/ProcessingUnits.h"
#include "core/settings/ColourPalette.h"
#include "ui/processing/AnalysisTab.h"
#include "ui/processing/ApproximationTab.h"
#include "ui/processing/ArraysTab.h"
#include "ui/processing/EquivalentCircuitsTab.h"
#include "ui/processing/GeneratorsTab.h"
#include "ui/processing/IntegrationTab.h"
#include "ui/processing/LoadModelTab.h"
#include "ui/processing/MultiplyDivideTab.h"
#include "ui/processing/OhmicDropTab.h"
#include "ui/processing/PointDeletionTab.h"
#include "ui/processing/ProcessingChartControls.h"
#include "ui/processing/ProcessingControls.h"
#include "ui/processing/ReportHistogramPanel.h"
#include "ui/processing/ReportTable.h"
#include "ui/processing/ShiftTab.h"
#include "ui/processing/SmoothingTab.h"
#include "ui/processing/TafelTab.h"
#include "ui/processing/ToolTabControls.h"
#include "ui/processing/TransformationsTab.h"
#include "ui/processing/TypedFieldGuard.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/SaveFileName.h"
#include "ui/widgets/TPopupform.h"

#include <QHeaderView>

#include <tuple>

using namespace Qt::StringLiterals;

using ovalis::ui::build::control;
using ovalis::ui::build::listBox;

namespace ovalis::ui {

namespace {

    // Creates a framed child under its object name. The caller gives it a place or size, or leaves
    // that to later layout.
    QFrame *panel(QWidget *parent, const char16_t *name)
    {
        auto *frame = namedChild<QFrame>(parent, QString::fromUtf16(name));
        frame->setFrameShape(QFrame::StyledPanel);
        return frame;
    }

    QStringList unitItems(processing::UnitBox box)
    {
        QStringList items;
        for (const std::string &item : processing::unitBoxItems(box))
            items << fromUtf8(item);
        return items;
    }

    // Item index i stands for width i + 1, so the start index 4 used for the axes means a width of
    // 5 and index 0 means 1.
    QStringList widthItems()
    {
        QStringList items;
        for (int width = 1; width <= 9; ++width)
            items << QString::number(width);
        return items;
    }

} // namespace

// The build order follows the dependencies: the top bar makes ColorBox1 and the side panels
// ColorBox2, which the grids and the report table take; the charts must exist before the bottom
// panels put Shape1 on Chart1. Handlers are connected after the controls exist, so the initial
// checks made while building start none of the handlers connected here.
TDiagramForm2::TDiagramForm2(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : ProgramWindow(u"DiagramForm2"_s, u"Диаграмма обработки"_s, parent),
      m_store(core.OpenData),
      m_shell(shell)
{
    setMinimumSize(1000, 520);
    resize(1399, 1061);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPointSize(8);
    setFont(tahoma);
    buildTopBar();
    buildSidePanels();
    buildCharts();
    buildBottomPanels();
    buildReportControls();
    buildSpecialParameterPanel();
    buildViewSettings();
    // The parts are pointers copied at this moment, so this has to follow the build steps that
    // create them. They come from several panels: the diagram choice from the top bar, the line
    // width from the side panel and the time window from under the report table.
    histogramPanel = std::make_unique<ReportHistogramPanel>(*this,
            HistogramPanelParts{Panel15, Chart2, ComboBox19, BitBtn16, BitBtn17, RadioButton30,
                    RadioButton31, ComboBoxEx1, ComboBox22, ComboBox23, CheckBox61, Edit25,
                    Edit26});
    StatusBar1 = new StatusBar({190, 190, 120}, this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    // The read-out texts were sized for a narrow face; a condensed one keeps them whole.
    QFont condensed = StatusBar1->font();
    // The font is a copy, so the narrower stretch takes effect only through the setFont call that
    // follows.
    condensed.setStretch(QFont::Condensed);
    StatusBar1->setFont(condensed);
    // Timer1 ticks every 77 ms, about 13 times a second, and Timer2 has a period of 3.5 s. The
    // constructor starts only Timer1, at its end.
    Timer1 = namedTimer(this, u"Timer1"_s, 77);
    Timer2 = namedTimer(this, u"Timer2"_s, 3500);
    buildToolTabs();
    // For the three grids the viewport is passed rather than the grid itself, because in a Qt item
    // view the mouse events arrive at the viewport.
    chartControls = std::make_unique<ProcessingChartControls>(*this,
            ChartControlsParts{Panel17, Panel18, Chart1, Chart3, StatusBar1, CheckBox3,
                    {{Panel2, processing::HelpArea::Panel2}, {Panel5, processing::HelpArea::Panel5},
                            {Panel9, processing::HelpArea::Panel9},
                            {Panel10, processing::HelpArea::Panel10},
                            {Panel8, processing::HelpArea::Panel8},
                            {StringGrid2->viewport(), processing::HelpArea::StringGrid2},
                            {StringGrid1->viewport(), processing::HelpArea::StringGrid1},
                            {StringGrid3->viewport(), processing::HelpArea::StringGrid3}}});
    // The file dialog sits behind a callable member, so code that saves goes through
    // ChooseSaveName and the dialog can be replaced by assigning another function.
    ChooseSaveName = [this](const QString &caption, const QString &filter, const QString &suffix,
                             const WrittenFiles &written) {
        return askSaveFileName(this, caption, filter, suffix, QString(), written);
    };
    connectHandlers();
    connectReportHandlers();
    connectSpecialHandlers();
    connectViewHandlers();
    connectAcTypeHandlers();
    // Made after the connections, although the axis bound handlers use it: they read the member
    // only when a signal arrives, and by then it is set. It also has to follow the tool tabs,
    // whose edits should already exist when the window is searched.
    m_typedFields =
            std::make_unique<TypedFieldGuard>([this](const QString &text) { showMessage(text); });
    // The chart title and the axis titles are texts; every other edit holds a typed number.
    m_typedFields->watch(*this, {Edit2, Edit45, Edit46});
    m_typedFields->readsIntegers({m_transformationsTab->Edit47, m_transformationsTab->Edit60});
    // Started once the controls and helpers are there; its ticks come through the event loop and
    // so cannot interrupt the constructor.
    Timer1->start();
    alignRegions();
}

// Defaulted here rather than in the class, where the tab and panel types are complete: a
// unique_ptr needs the full type to delete its object.
TDiagramForm2::~TDiagramForm2() = default;

// The index into ToolTabs is the tab's position in PageControl2, so each class here must match the
// caption at the same index in buildBottomPanels. For example, ToolTabs[5] is the page TabSheet11
// and receives the ShiftTab. The pages must exist already, as each tab places its controls on the
// page it is given.
void TDiagramForm2::buildToolTabs()
{
    ToolHost &host = *this;
    m_multiplyDivideTab = std::make_unique<MultiplyDivideTab>(host, ToolTabs[0]);
    m_smoothingTab = std::make_unique<SmoothingTab>(host, ToolTabs[1]);
    m_approximationTab = std::make_unique<ApproximationTab>(host, ToolTabs[2]);
    m_pointDeletionTab = std::make_unique<PointDeletionTab>(host, ToolTabs[3]);
    m_ohmicDropTab = std::make_unique<OhmicDropTab>(host, ToolTabs[4]);
    m_shiftTab = std::make_unique<ShiftTab>(host, ToolTabs[5]);
    m_analysisTab = std::make_unique<AnalysisTab>(host, ToolTabs[6]);
    m_integrationTab = std::make_unique<IntegrationTab>(host, ToolTabs[7]);
    m_tafelTab = std::make_unique<TafelTab>(host, ToolTabs[8]);
    m_transformationsTab = std::make_unique<TransformationsTab>(host, ToolTabs[9]);
    m_generatorsTab = std::make_unique<GeneratorsTab>(host, ToolTabs[10]);
    m_arraysTab = std::make_unique<ArraysTab>(host, ToolTabs[11]);
    m_equivalentCircuitsTab = std::make_unique<EquivalentCircuitsTab>(host, ToolTabs[12]);
    m_loadModelTab = std::make_unique<LoadModelTab>(host, ToolTabs[13]);
}

void TDiagramForm2::setColumnPopup(TPopupform &popup)
{
    // Only the address is kept, so the popup must outlive its use by this window and by the data
    // table, which is given the same object.
    m_columnPopup = &popup;
    StringGrid1->setColumnPopup(&popup);
}

void TDiagramForm2::closeColumnPopup()
{
    // The pointer is null until a popup has been set; closing is then a no-op.
    if (m_columnPopup)
        m_columnPopup->close();
}

void TDiagramForm2::fillColourBoxes()
{
    // Needs all five boxes, which come from three different build steps; ColorBox5 is the last of
    // them, made with the bottom panels. The lists are filled before a colour is chosen because an
    // index means nothing in an empty box.
    for (TColorBox *box : {ColorBox1, ColorBox2, ColorBox3, ColorBox4, ColorBox5})
        FillColourPalette(*box);
    ColorBox1->hide();
    // A white work area with light grey grid lines and red tool results until the window state
    // gives the user's.
    ColorBox2->setCurrentIndex(settings::FirstStartColour::White);
    ColorBox3->setCurrentIndex(settings::FirstStartColour::LightGrey);
    ColorBox5->setCurrentIndex(settings::FirstStartColour::Red);
}

void TDiagramForm2::resetForStartup()
{
    ProcessingDisplayMode = 0;
    // Index 0 of the width list is a frame one unit wide.
    ComboBoxEx5->setCurrentIndex(0);
}

// The configuration itself is not read. Both axis width lists are refilled with 1 to 9 and set to
// index 4, a width of 5, so a width chosen earlier is lost. No redraw request follows from this,
// because the boxes are connected through activated, which Qt emits for the user's choice and not
// for one made by code.
void TDiagramForm2::applyDeviceConfig(const instrument::DeviceConfig &)
{
    for (QComboBox *axisWidth : {ComboBoxEx3, ComboBoxEx4}) {
        axisWidth->clear();
        for (int width = 1; width <= 9; ++width)
            axisWidth->addItem(QString::number(width));
        axisWidth->setToolTip(u"Задает толщину осей"_s);
        axisWidth->setCurrentIndex(4);
    }
}

// The groups stand side by side on Panel1, each starting where the previous one ends: 0 + 80 = 80,
// then 80 + 175 = 255. Radio buttons exclude one another within their parent, so the display mode,
// the DC type, the AC type and the diagram kind each keep their own selection.
void TDiagramForm2::buildTopBar()
{
    Panel1 = panel(this, u"Panel1");
    Panel19 = panel(Panel1, u"Panel19");
    Panel19->setGeometry(0, 0, 80, 105);
    RadioButton32 = control<QRadioButton>(Panel19, u"RadioButton32", u"DC"_s, 6, 8, 70);
    RadioButton33 = control<QRadioButton>(Panel19, u"RadioButton33", u"AC"_s, 6, 30, 70);
    RadioButton34 = control<QRadioButton>(Panel19, u"RadioButton34", u"AC+DC"_s, 6, 52, 70);
    RadioButton32->setChecked(true);

    Panel2 = panel(Panel1, u"Panel2");
    Panel2->setGeometry(80, 0, 175, 105);
    RadioButton1 = control<QRadioButton>(Panel2, u"RadioButton1", u"E(t)"_s, 6, 4, 80);
    RadioButton2 = control<QRadioButton>(Panel2, u"RadioButton2", u"I(t)"_s, 6, 22, 80);
    RadioButton7 = control<QRadioButton>(Panel2, u"RadioButton7", u"Q(t)"_s, 6, 40, 80);
    RadioButton8 = control<QRadioButton>(Panel2, u"RadioButton8", u"P(t)"_s, 6, 58, 80);
    RadioButton111 = control<QRadioButton>(Panel2, u"RadioButton111", u"E(log(I))"_s, 6, 76, 80);
    RadioButton9 = control<QRadioButton>(Panel2, u"RadioButton9", u"E(I)"_s, 90, 4, 80);
    RadioButton10 = control<QRadioButton>(Panel2, u"RadioButton10", u"I(E)"_s, 90, 22, 80);
    RadioButton11 = control<QRadioButton>(Panel2, u"RadioButton11", u"Q(E)"_s, 90, 40, 80);
    RadioButton12 = control<QRadioButton>(Panel2, u"RadioButton12", u"P(E)"_s, 90, 58, 80);
    BitBtn18 = control<QPushButton>(Panel2, u"BitBtn18", u"AC"_s, 90, 78, 40, 22);
    RadioButton1->setChecked(true);
    Label55 = control<QLabel>(Panel2, u"Label55", QString(), 134, 82, 36);

    Panel4 = panel(Panel1, u"Panel4");
    // Starts with no width, which hides the AC types while DC is selected. The next group begins
    // at 430, leaving 175 pixels free, the same width as the DC group.
    Panel4->setGeometry(255, 0, 0, 105);
    RadioButton13 = control<QRadioButton>(Panel4, u"RadioButton13", u"Re(F)"_s, 6, 4, 80);
    RadioButton14 = control<QRadioButton>(Panel4, u"RadioButton14", u"Im(F)"_s, 6, 22, 80);
    RadioButton15 = control<QRadioButton>(Panel4, u"RadioButton15", u"|Z|(F)"_s, 6, 40, 80);
    RadioButton16 = control<QRadioButton>(Panel4, u"RadioButton16", u"df(F)"_s, 6, 58, 80);
    RadioButton17 = control<QRadioButton>(Panel4, u"RadioButton17", u"Im(Re)"_s, 90, 4, 80);
    RadioButton18 = control<QRadioButton>(Panel4, u"RadioButton18", u"Re(Im)"_s, 90, 22, 80);
    RadioButton21 = control<QRadioButton>(Panel4, u"RadioButton21", u"X (F)"_s, 90, 40, 80);
    RadioButton21->setEnabled(false);
    RadioButton17->setChecked(true);
    BitBtn19 = control<QPushButton>(Panel4, u"BitBtn19", u"DC"_s, 90, 78, 40, 22);

    Panel5 = panel(Panel1, u"Panel5");
    Panel5->setGeometry(430, 0, 200, 105);
    RadioButton30 =
            control<QRadioButton>(Panel5, u"RadioButton30", u"Обычная диаграмма"_s, 6, 4, 190);
    RadioButton31 =
            control<QRadioButton>(Panel5, u"RadioButton31", u"Гистограмма  таблицы"_s, 6, 22, 190);
    RadioButton30->setChecked(true);
    CheckBox1 = control<QCheckBox>(Panel5, u"CheckBox1", u"Таблица циклов и шагов"_s, 6, 44, 190);
    CheckBox2 = control<QCheckBox>(Panel5, u"CheckBox2", u"Таблица данных"_s, 6, 62, 190);
    CheckBox4 = control<QCheckBox>(Panel5, u"CheckBox4", u"Настройки"_s, 6, 80, 190);

    Panel9 = panel(Panel1, u"Panel9");
    Panel9->setGeometry(630, 0, 160, 105);
    CheckBox16 = control<QCheckBox>(Panel9, u"CheckBox16", u"Отчетная таблица"_s, 6, 8, 150);
    CheckBox54 = control<QCheckBox>(Panel9, u"CheckBox54", u"Ручная обработка"_s, 6, 30, 150);

    Panel8 = panel(Panel1, u"Panel8");
    Panel8->setGeometry(790, 0, 200, 105);
    Panel8->hide();
    ColorBox1 = placedWidget<TColorBox>(Panel1, u"ColorBox1"_s, QRect(990, 8, 100, 20));
    ColorBox1->hide();
}

void TDiagramForm2::buildSidePanels()
{
    Panel6 = panel(this, u"Panel6");
    // One pixel wide at first, like Panel10 and Panel7 below, so the contents are clipped until
    // the panel is widened.
    Panel6->resize(1, 400);
    BitBtn4 = control<QPushButton>(Panel6, u"BitBtn4", u"X"_s, 2, 4, 22, 22);

    Panel10 = panel(this, u"Panel10");
    Panel10->resize(1, 400);
    BitBtn5 = control<QPushButton>(Panel10, u"BitBtn5", u"X"_s, 2, 4, 22, 22);
    PageControl1 = placedWidget<QTabWidget>(Panel10, u"PageControl1"_s, QRect(2, 30, 244, 300));

    auto *general = new QWidget;
    general->setObjectName(u"TabSheet1"_s);
    PageControl1->addTab(general, u"Общее"_s);
    // As wide as the page holds: the longest caption needs all of it in the program's font.
    RadioButton3 = control<QRadioButton>(
            general, u"RadioButton3", u"Все данные по времени с нуля"_s, 4, 4, 236);
    RadioButton4 = control<QRadioButton>(
            general, u"RadioButton4", u"Разобрать по времени шаги"_s, 4, 22, 236);
    RadioButton5 = control<QRadioButton>(
            general, u"RadioButton5", u"Разобрать по времени шаги и циклы"_s, 4, 40, 236);
    RadioButton6 = control<QRadioButton>(
            general, u"RadioButton6", u"Разобрать по времени все данные"_s, 4, 58, 236);
    RadioButton3->setChecked(true);
    caption(general, u"Толщина линий"_s, 4, 82, 110);
    ComboBoxEx1 = listBox(general, u"ComboBoxEx1", widthItems(), 0, QRect(120, 80, 60, 20));
    CheckBox3 = control<QCheckBox>(general, u"CheckBox3", u"Выделять активный шаг"_s, 4, 104, 230);
    CheckBox3->setChecked(true);
    // This list, the default items, the captions and the assignments after the loop share one
    // index order. Adding or moving a unit means changing all of them together.
    const std::array<std::pair<const char16_t *, processing::UnitBox>, 5> units{{
            {u"ComboBox15", processing::UnitBox::Current},
            {u"ComboBox16", processing::UnitBox::Potential},
            {u"ComboBox17", processing::UnitBox::Charge},
            {u"ComboBox18", processing::UnitBox::Time},
            {u"ComboBox21", processing::UnitBox::Impedance},
    }};
    const processing::UnitChoice defaults;
    // The start items come from a default UnitChoice, so the boxes and code that starts from the
    // same defaults agree.
    const std::array<int, 5> defaultItems{defaults.ComboBox15, defaults.ComboBox16,
            defaults.ComboBox17, defaults.ComboBox18, defaults.ComboBox21};
    const std::array<QString, 5> unitCaptions{
            u"Ток"_s, u"Потенциал"_s, u"Заряд"_s, u"Время"_s, u"Импеданс"_s};
    std::array<QComboBox *, 5> unitBoxes{};
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Rows are 24 pixels apart: the current unit is at 130 and the impedance unit, at index 4,
        // at 226.
        const int top = 130 + static_cast<int>(i) * 24;
        caption(general, unitCaptions[i], 4, top + 2, 110);
        unitBoxes[i] = listBox(general, units[i].first, unitItems(units[i].second), defaultItems[i],
                QRect(120, top, 80, 20));
    }
    ComboBox15 = unitBoxes[0];
    ComboBox16 = unitBoxes[1];
    ComboBox17 = unitBoxes[2];
    ComboBox18 = unitBoxes[3];
    ComboBox21 = unitBoxes[4];

    // The page is created without a parent; addTab gives it to the tab widget, which owns it from
    // then on. The pages appear in the order of these calls.
    auto axisTab = [this](const QString &name, const QString &title) {
        auto *tab = new QWidget;
        tab->setObjectName(name);
        PageControl1->addTab(tab, title);
        return tab;
    };
    QWidget *axisX = axisTab(u"TabSheet2"_s, u"ОсьX"_s);
    CheckBox17 = control<QCheckBox>(axisX, u"CheckBox17", u"Автоматическая"_s, 4, 4, 200);
    CheckBox17->setChecked(true);
    caption(axisX, u"Максимум"_s, 4, 28, 80);
    Edit3 = placedWidget<QLineEdit>(axisX, u"Edit3"_s, QRect(90, 26, 110, 20));
    caption(axisX, u"Минимум"_s, 4, 52, 80);
    Edit4 = placedWidget<QLineEdit>(axisX, u"Edit4"_s, QRect(90, 50, 110, 20));
    CheckBox66 = control<QCheckBox>(axisX, u"CheckBox66", u"Своя подпись к оси:"_s, 4, 78, 200);
    Edit45 = placedWidget<QLineEdit>(axisX, u"Edit45"_s, QRect(4, 98, 196, 20));
    caption(axisX, u"Толщина линий"_s, 4, 126, 110);
    ComboBoxEx3 = listBox(axisX, u"ComboBoxEx3", widthItems(), 4, QRect(120, 124, 60, 20));
    ComboBox14 = listBox(axisX, u"ComboBox14", {u"1"_s}, 0, QRect(120, 148, 60, 20));
    // Hidden, but still needed as an object, since connectHandlers connects its signal.
    ComboBox14->hide();

    QWidget *axisY = axisTab(u"TabSheet3"_s, u"ОсьY"_s);
    CheckBox18 = control<QCheckBox>(axisY, u"CheckBox18", u"Автоматическая"_s, 4, 4, 200);
    CheckBox18->setChecked(true);
    caption(axisY, u"Максимум"_s, 4, 28, 80);
    Edit5 = placedWidget<QLineEdit>(axisY, u"Edit5"_s, QRect(90, 26, 110, 20));
    caption(axisY, u"Минимум"_s, 4, 52, 80);
    Edit6 = placedWidget<QLineEdit>(axisY, u"Edit6"_s, QRect(90, 50, 110, 20));
    CheckBox67 = control<QCheckBox>(axisY, u"CheckBox67", u"Своя подпись к оси:"_s, 4, 78, 200);
    Edit46 = placedWidget<QLineEdit>(axisY, u"Edit46"_s, QRect(4, 98, 196, 20));
    caption(axisY, u"Толщина линий"_s, 4, 126, 110);
    ComboBoxEx4 = listBox(axisY, u"ComboBoxEx4", widthItems(), 4, QRect(120, 124, 60, 20));

    QWidget *frame = axisTab(u"TabSheet4"_s, u"Панель"_s);
    const std::array<QString, 3> colourCaptions{
            u"Цвет рабочей области"_s, u"Цвет линий"_s, u"Цвет осей"_s};
    std::array<TColorBox *, 3> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const int top = 4 + static_cast<int>(i) * 44;
        caption(frame, colourCaptions[i], 4, top, 200);
        // The names run from ColorBox2 to ColorBox4, hence i + 2, and must agree with the three
        // assignments after the loop.
        colours[i] = placedWidget<TColorBox>(
                frame, u"ColorBox"_s + QString::number(i + 2), QRect(4, top + 18, 200, 20));
    }
    ColorBox2 = colours[0];
    ColorBox3 = colours[1];
    ColorBox4 = colours[2];
    caption(frame, u"Толщина линий рамки"_s, 4, 140, 140);
    ComboBoxEx5 = listBox(frame, u"ComboBoxEx5", widthItems(), 0, QRect(150, 138, 50, 20));
    ComboBoxEx2 = listBox(frame, u"ComboBoxEx2", widthItems(), 0, QRect(150, 162, 50, 20));
    ComboBoxEx2->hide();

    QWidget *title = axisTab(u"TabSheet5"_s, u"Заголовок"_s);
    RadioButton26 = control<QRadioButton>(
            title, u"RadioButton26", u"Название активного блока данных"_s, 4, 4, 230);
    RadioButton22 = control<QRadioButton>(
            title, u"RadioButton22", u"Описание активного блока данных"_s, 4, 22, 230);
    RadioButton23 = control<QRadioButton>(
            title, u"RadioButton23", u"Описание активного шага"_s, 4, 40, 230);
    RadioButton27 = control<QRadioButton>(
            title, u"RadioButton27", u"Название активного блока + шага"_s, 4, 58, 230);
    RadioButton24 = control<QRadioButton>(
            title, u"RadioButton24", u"Описание активного блока + шага"_s, 4, 76, 230);
    RadioButton25 = control<QRadioButton>(title, u"RadioButton25", u"Другое:"_s, 4, 94, 230);
    // The six title choices share this page as parent, so they form a group separate from the time
    // choices on the first page.
    RadioButton26->setChecked(true);
    Edit2 = placedWidget<QLineEdit>(title, u"Edit2"_s, QRect(4, 114, 226, 20));

    Panel11 = panel(this, u"Panel11");
    Panel11->setFrameShape(QFrame::NoFrame);
    Panel11->resize(2, 400);
    Panel7 = panel(this, u"Panel7");
    Panel7->resize(1, 400);
    BitBtn6 = control<QPushButton>(Panel7, u"BitBtn6", u"X"_s, 2, 4, 22, 22);
    BitBtn1 = control<QPushButton>(Panel7, u"BitBtn1", u"Copy t"_s, 28, 4, 60, 22);
    BitBtn2 = control<QPushButton>(Panel7, u"BitBtn2", u"Copy E"_s, 90, 4, 60, 22);
    BitBtn3 = control<QPushButton>(Panel7, u"BitBtn3", u"Copy I"_s, 152, 4, 60, 22);

    // The grids paint steps in the palette's colours on the work area's background.
    StringGrid2 =
            new NavigationGrid(m_store, Panel8Values, stepColours(*ColorBox1, *ColorBox2), Panel6);
    // Placed at 30 to stay clear of the close button, which ends at 26.
    StringGrid2->move(2, 30);
    StringGrid1 = new DataTable(m_store, Panel8Values, stepColours(*ColorBox1, *ColorBox2), Panel7);
    StringGrid1->move(2, 30);
    // The grid takes over the three copy buttons, so they have to be created before this call;
    // connectHandlers does not connect them.
    StringGrid1->attachCopyButtons(BitBtn1, BitBtn2, BitBtn3);
}

void TDiagramForm2::buildCharts()
{
    Chart1 = namedChild<QCustomPlot>(this, u"Chart1"_s);
    Chart2 = namedChild<QCustomPlot>(this, u"Chart2"_s);
    Chart3 = namedChild<QCustomPlot>(this, u"Chart3"_s);
    // The layout moves the charts several times on showing and on every pass.
    for (QCustomPlot *chart : {Chart1, Chart2, Chart3})
        replotOnceAfterResizes(*chart);
    // An ohm is as long on both axes of the impedance plane whatever size its chart takes later.
    connect(Chart3, &QCustomPlot::afterLayout, this, &TDiagramForm2::followPlotAreaSize);
    // Chart1 starts 50 pixels wide and Chart3 only one; these are starting sizes, and resizing
    // later does not disturb the controls placed on the charts.
    Chart1->resize(50, 400);
    Chart3->resize(1, 400);
    Chart2->hide();
    // The series are QCPCurve objects, which join points in the order of their parameter and not
    // by x. A potential that sweeps forward and back therefore keeps its loop instead of being
    // sorted into a single pass.
    addOrderedSeries(*Chart1, u"Series1"_s, false, QCPScatterStyle::ssCircle);
    QCPCurve *activePoint = addOrderedSeries(*Chart1, u"Series2"_s, false, QCPScatterStyle::ssStar);
    setSeriesColour(*activePoint, QColor(128, 0, 0));
    addOrderedSeries(*Chart1, u"Series6"_s, false, QCPScatterStyle::ssCircle);
    addOrderedSeries(*Chart1, u"Series7"_s, true);
    // Creates as many series as m_acSeriesCreated already says, named from Chart3Fixed0 upwards;
    // the counter is read here and not changed, so it must hold its starting value beforehand.
    for (int i = 0; i < m_acSeriesCreated; ++i)
        addOrderedSeries(
                *Chart3, u"Chart3Fixed"_s + QString::number(i), false, QCPScatterStyle::ssCircle);

    // The frame is a child of the chart and floats over the plot. Its height of 90 holds three
    // buttons of 24 at 2, 30 and 58, the last ending at 82.
    auto quickPanel = [](QWidget *chart, const char16_t *name) {
        QFrame *frame = panel(chart, name);
        frame->resize(28, 90);
        return frame;
    };
    Panel17 = quickPanel(Chart1, u"Panel17");
    BitBtn23 = control<QPushButton>(Panel17, u"BitBtn23", u"Н"_s, 2, 2, 24, 24);
    BitBtn23->setToolTip(u"Настройки"_s);
    BitBtn24 = control<QPushButton>(Panel17, u"BitBtn24", u"Т"_s, 2, 30, 24, 24);
    BitBtn24->setToolTip(u"Отчетная таблица"_s);
    BitBtn26 = control<QPushButton>(Panel17, u"BitBtn26", u"Г"_s, 2, 58, 24, 24);
    BitBtn26->setToolTip(u"Гистограмма"_s);
    Panel18 = quickPanel(Chart3, u"Panel18");
    BitBtn29 = control<QPushButton>(Panel18, u"BitBtn29", u"Н"_s, 2, 2, 24, 24);
    BitBtn29->setToolTip(u"Настройки"_s);
    BitBtn30 = control<QPushButton>(Panel18, u"BitBtn30", u"Т"_s, 2, 30, 24, 24);
    BitBtn30->hide();
    BitBtn32 = control<QPushButton>(Panel18, u"BitBtn32", u"Г"_s, 2, 58, 24, 24);
    // This button and BitBtn30 stay out of sight but must exist, because connectHandlers connects
    // both.
    BitBtn32->hide();
    BitBtn32->setEnabled(false);
    Panel15 = panel(Chart2, u"Panel15");
    Panel15->setGeometry(0, 0, 1000, 30);
    BitBtn17 = control<QPushButton>(Panel15, u"BitBtn17", u"X"_s, 973, 4, 22, 22);

    // These buttons are children of the chart too. Those given left 0 share one spot and lie on
    // top of each other until they are moved, while 2, 26 and 50 place the others side by side.
    auto chartButton = [](QWidget *chart, const char16_t *name, const QString &text, int left) {
        return control<QPushButton>(chart, name, text, left, 2, 22, 22);
    };
    SpeedButton1 = chartButton(Chart1, u"SpeedButton1", u"+"_s, 2);
    SpeedButton2 = chartButton(Chart1, u"SpeedButton2", u"−"_s, 26);
    SpeedButton11 = chartButton(Chart1, u"SpeedButton11", u"◂"_s, 0);
    SpeedButton11->setToolTip(u"Сдвинуть границу между диаграммами"_s);
    SpeedButton5 = chartButton(Chart1, u"SpeedButton5", u"↔"_s, 0);
    SpeedButton6 = chartButton(Chart1, u"SpeedButton6", u"↕"_s, 0);
    SpeedButton3 = chartButton(Chart3, u"SpeedButton3", u"+"_s, 2);
    SpeedButton4 = chartButton(Chart3, u"SpeedButton4", u"−"_s, 26);
    SpeedButton12 = chartButton(Chart3, u"SpeedButton12", u"▸"_s, 50);
    SpeedButton12->setToolTip(u"Сдвинуть границу между диаграммами"_s);
    SpeedButton7 = chartButton(Chart3, u"SpeedButton7", u"↔"_s, 0);
    SpeedButton8 = chartButton(Chart3, u"SpeedButton8", u"↕"_s, 0);
}

// Panel12 holds both the report table with its time-window row and the tool tabs, and starts
// hidden. The colour boxes used for the table come from the earlier build steps, and Shape1 needs
// Chart1, so this step cannot move ahead of them.
void TDiagramForm2::buildBottomPanels()
{
    Panel12 = panel(this, u"Panel12");
    Panel12->hide();
    StringGrid3 = new ReportTable(m_store, stepColours(*ColorBox1, *ColorBox2), Panel12);
    StringGrid3->move(4, 30);
    BitBtn10 = control<QPushButton>(Panel12, u"BitBtn10", u"К"_s, 0, 30, 24, 24);
    BitBtn10->setToolTip(u"Настройки колонок"_s);
    BitBtn11 = control<QPushButton>(Panel12, u"BitBtn11", u"С"_s, 0, 58, 24, 24);
    BitBtn16 = control<QPushButton>(Panel12, u"BitBtn16", u"П"_s, 0, 86, 24, 24);
    Label36 = control<QLabel>(Panel12, u"Label36", u"Отчетная таблица"_s, 0, 6, 140);
    Panel13 = panel(Panel12, u"Panel13");
    Panel13->setGeometry(0, 30, 300, 150);
    // Panel13 and Panel3 occupy nearly the same area, at left 0 and 1, and both start hidden.
    Panel13->hide();
    Panel3 = panel(Panel12, u"Panel3");
    Panel3->setGeometry(1, 30, 300, 150);
    Panel3->hide();
    CheckBox53 = control<QCheckBox>(Panel3, u"CheckBox53", u"Показать на диаграмме"_s, 4, 4, 200);
    ComboBox23 =
            listBox(Panel3, u"ComboBox23", {u"Интеграл по времени"_s}, 0, QRect(4, 26, 120, 20));
    ColorBox5 = placedWidget<TColorBox>(Panel3, u"ColorBox5"_s, QRect(4, 50, 120, 20));
    SpeedButton13 = control<QPushButton>(Panel12, u"SpeedButton13", u"Спец.П."_s, 160, 4, 60, 22);
    ComboBox19 = listBox(Panel12, u"ComboBox19", {u"Заряд раб., мкКл"_s, u"Спец.П.Интеграл по t"_s},
            0, QRect(230, 4, 150, 20));
    // Created here although hidden, since the constructor passes it to the histogram panel.
    ComboBox19->hide();

    // The time-window row under the report table.
    Label62 = control<QLabel>(Panel12, u"Label62", u"Окно по времени:"_s, 4, 200, 110);
    Edit25 = placedWidget<QLineEdit>(Panel12, u"Edit25"_s, QRect(116, 198, 70, 20));
    Label64 = control<QLabel>(Panel12, u"Label64", u"—"_s, 190, 200, 14);
    Edit26 = placedWidget<QLineEdit>(Panel12, u"Edit26"_s, QRect(206, 198, 70, 20));
    Label67 = control<QLabel>(Panel12, u"Label67", u"с."_s, 280, 200, 20);
    CheckBox61 = control<QCheckBox>(Panel12, u"CheckBox61", u"Включить"_s, 306, 200, 90);
    Label68 = control<QLabel>(Panel12, u"Label68", u"Строки:"_s, 400, 200, 50);
    ComboBox25 =
            listBox(Panel12, u"ComboBox25", {u"Циклы"_s, u"Шаги"_s}, 0, QRect(452, 198, 90, 20));

    // Created after the table controls, so it is stacked above them and covers their area when
    // shown; it starts hidden.
    PageControl2 = placedWidget<QTabWidget>(Panel12, u"PageControl2"_s, QRect(0, 0, 800, 227));
    PageControl2->hide();
    // Each pair is the number in the page's object name and its caption. The numbers continue
    // after the five pages of PageControl1, so index i carries the number i + 6: index 0 is
    // TabSheet6 and index 13 is TabSheet19.
    const std::array<std::pair<int, QString>, 14> tabs{{
            {6, u"Умножение-деление"_s},
            {7, u"Сглаживание"_s},
            {8, u"Аппроксимация"_s},
            {9, u"Удаление точек"_s},
            {10, u"Вычитание R-омического"_s},
            {11, u"Сдвиг данных"_s},
            {12, u"Анализ"_s},
            {13, u"Интегрирование"_s},
            {14, u"Тафелевские наклоны"_s},
            {15, u"Преобразования"_s},
            {16, u"Генераторы"_s},
            {17, u"Массивы"_s},
            {18, u"Экв.схемы"_s},
            {19, u"Load"_s},
    }};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        auto *tab = new QWidget;
        tab->setObjectName(u"TabSheet"_s + QString::number(tabs[i].first));
        // Adding the first page already makes it current and emits currentChanged; the signal is
        // connected later, so no redraw is requested while building.
        PageControl2->addTab(tab, tabs[i].second);
        ToolTabs[i] = tab;
    }
    Shape1 = panel(Chart1, u"Shape1");
    Shape1->hide();

    Panel22 = panel(this, u"Panel22");
    Panel22->hide();
    Label58 = control<QLabel>(Panel22, u"Label58", u"Специальный параметр:"_s, 8, 6, 160);
    Label69 = control<QLabel>(Panel22, u"Label69", QString(), 170, 6, 160);
    caption(Panel22, u"Заряд активного блока:"_s, 8, 30, 160);
    Label154 = control<QLabel>(Panel22, u"Label154", QString(), 170, 30, 120);
    Label155 = control<QLabel>(Panel22, u"Label155", QString(), 294, 30, 60);
}

// Runs once from the constructor, after the controls exist. A second call would connect the
// signals again and run each handler twice per event.
void TDiagramForm2::connectHandlers()
{
    connect(Timer1, &QTimer::timeout, this, &TDiagramForm2::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TDiagramForm2::Timer2Timer);
    // Radio buttons answer only the one that becomes selected, by code or by hand, as clicks.
    auto onSelect = [this](QRadioButton *button, auto handler) {
        // An exclusive change emits toggled twice, once for the button that goes off and once for
        // the one that comes on. The test lets the handler run once per change, and the member
        // pointer lets one helper serve different handlers.
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    for (QRadioButton *type : {RadioButton1, RadioButton2, RadioButton7, RadioButton8, RadioButton9,
                 RadioButton10, RadioButton11, RadioButton111, RadioButton12})
        onSelect(type, &TDiagramForm2::DcTypeClick);
    for (QRadioButton *choice : {RadioButton3, RadioButton4, RadioButton5, RadioButton6,
                 RadioButton22, RadioButton23, RadioButton24, RadioButton25, RadioButton26,
                 RadioButton27, RadioButton30, RadioButton31})
        onSelect(choice, &TDiagramForm2::requestViewRedraw);
    // The three mode buttons do not use onSelect, because their handler takes the mode as an
    // argument and onSelect calls handlers without one.
    connect(RadioButton32, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            DisplayModeClick(processing::DisplayMode::Dc);
    });
    connect(RadioButton33, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            DisplayModeClick(processing::DisplayMode::Ac);
    });
    connect(RadioButton34, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            DisplayModeClick(processing::DisplayMode::AcDc);
    });
    // The boxes answer activated, which only the user causes. Code that sets an index must ask for
    // a redraw itself if one is needed.
    for (QComboBox *box : {ComboBoxEx1, ComboBoxEx2, ComboBoxEx3, ComboBoxEx4, ComboBoxEx5,
                 ComboBox14, ComboBox15, ComboBox16, ComboBox17, ComboBox18, ComboBox21})
        connect(box, &QComboBox::activated, this, &TDiagramForm2::requestViewRedraw);
    // In contrast to the boxes above, toggled also fires when code changes the state, so restoring
    // a check mark requests a redraw as well.
    for (QCheckBox *box : {CheckBox3, CheckBox17, CheckBox18, CheckBox66, CheckBox67, CheckBox53})
        connect(box, &QCheckBox::toggled, this, &TDiagramForm2::requestViewRedraw);
    // Qt emits editingFinished on Return or when the field loses focus, so typing a title does not
    // request a redraw for each letter.
    for (QLineEdit *edit : {Edit2, Edit45, Edit46})
        connect(edit, &QLineEdit::editingFinished, this, &TDiagramForm2::requestViewRedraw);
    // A bound without a digit is put back before anything is drawn with it.
    for (QLineEdit *edit : {Edit3, Edit4, Edit5, Edit6})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // A bound that is not accepted requests no redraw, so the chart keeps its last
            // drawing. The guard is created after this connection, which works because the member
            // is read when the signal comes.
            if (m_typedFields->accept(edit))
                requestRedraw(data::RedrawCause::View);
        });
    connect(BitBtn18, &QPushButton::clicked, this, &TDiagramForm2::BitBtn18Click);
    connect(BitBtn19, &QPushButton::clicked, this, &TDiagramForm2::BitBtn19Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &TDiagramForm2::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TDiagramForm2::CheckBox2Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &TDiagramForm2::CheckBox4Click);
    connect(CheckBox16, &QCheckBox::toggled, this, &TDiagramForm2::CheckBox16Click);
    connect(CheckBox54, &QCheckBox::toggled, this, &TDiagramForm2::CheckBox54Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TDiagramForm2::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TDiagramForm2::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TDiagramForm2::BitBtn6Click);
    // The settings and report buttons of both charts lead to shared handlers, while the histogram
    // buttons BitBtn26 and BitBtn32 have one each.
    connect(BitBtn23, &QPushButton::clicked, this, &TDiagramForm2::BitBtn23Click);
    connect(BitBtn29, &QPushButton::clicked, this, &TDiagramForm2::BitBtn23Click);
    connect(BitBtn24, &QPushButton::clicked, this, &TDiagramForm2::BitBtn24Click);
    connect(BitBtn30, &QPushButton::clicked, this, &TDiagramForm2::BitBtn24Click);
    connect(BitBtn26, &QPushButton::clicked, this, &TDiagramForm2::BitBtn26Click);
    connect(BitBtn32, &QPushButton::clicked, this, &TDiagramForm2::BitBtn32Click);
    connect(SpeedButton11, &QPushButton::clicked, this, &TDiagramForm2::SpeedButton11Click);
    connect(SpeedButton12, &QPushButton::clicked, this, &TDiagramForm2::SpeedButton12Click);
    connect(PageControl2, &QTabWidget::currentChanged, this, &TDiagramForm2::requestViewRedraw);
    // Picking a step and changing the shown flags lead to the same handler, so a change there
    // affects both.
    connect(StringGrid2, &NavigationGrid::activeStepPicked, this,
            &TDiagramForm2::navigationGridPicked);
    connect(StringGrid2, &NavigationGrid::shownFlagsChanged, this,
            &TDiagramForm2::navigationGridPicked);
    connect(StringGrid1, &DataTable::pointSelected, this, &TDiagramForm2::requestViewRedraw);
    connect(StringGrid1, &DataTable::statusMessage, this, &TDiagramForm2::ShowTransientStatus);
}

void TDiagramForm2::requestRedraw(data::RedrawCause cause)
{
    // The cause is handed to the store and nothing is drawn here, so a caller must not expect the
    // charts to be up to date on return; redrawNow is the call for that.
    m_store.requestProcessingRedraw(cause);
}

processing::ProcessingUnits TDiagramForm2::units() const
{
    // The units are worked out from the current choice at each call and not cached, so a changed
    // unit box is taken into account the next time.
    return processing::processingUnits(unitChoice());
}

void TDiagramForm2::appendMessage(const QString &text)
{
    m_shell.AppendMessageWindow(text);
}

void TDiagramForm2::repaintStatusBar()
{
    // Unlike update, repaint draws at once, so a new text appears even when the caller goes on
    // working without returning to the event loop.
    StatusBar1->repaint();
}

void TDiagramForm2::redrawNow(data::RedrawCause cause)
{
    // The request comes first so that the handler finds it when called directly on the next line,
    // without waiting up to 77 ms for the timer.
    requestRedraw(cause);
    Timer1Timer();
}

} // namespace ovalis::ui
