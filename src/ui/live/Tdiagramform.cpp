/*
 * Builds the live measurement window, divides its area among the panels and exchanges its kept
 * state with the forms settings. The constructor creates the widgets panel by panel, then adds the
 * chart series, connects the handlers and finally calls alignPanels(), so each step can use the
 * members set by the steps before it. Drawing is only asked for here: requestRedraw() and
 * resizeEvent() raise the shared RedrawRequested signal. alignPanels() works from the visibility
 * of the report and settings panels and from m_panel101Width.
 */
#include "ui/live/Tdiagramform.h"

#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "ui/shell/MainWindowView.h"
#include "ui/shell/ProgramShell.h"
#include "ui/shell/StartWindow.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/FormsControls.h"
#include "ui/widgets/TPopupform.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // Creates a named child of type T and gives it its text and its place in the parent's
    // coordinates. The widget types listed in the condition have no setText() for a plain string,
    // so for them the text argument is ignored; without the compile-time test the template would
    // not compile for those types.
    template <typename T>
    T *place(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h)
    {
        T *widget = namedChild<T>(parent, name);
        if constexpr (
                !std::is_same_v<T,
                        QFrame> && !std::is_same_v<T, QComboBox> && !std::is_same_v<T, TColorBox> && !std::is_same_v<T, QTableWidget> && !std::is_same_v<T, QPlainTextEdit>)
            widget->setText(text);
        widget->setGeometry(x, y, w, h);
        return widget;
    }

    /// One point smaller, for captions that must fit a fixed panel.
    void smallerFont(QWidget *widget)
    {
        QFont font = widget->font();
        // The size never goes below 6 points: 9 becomes 8, while 6 stays 6. QFont::pointSize()
        // gives -1 for a font set in pixels, and such a font ends up at 6 points as well.
        font.setPointSize(std::max(6, font.pointSize() - 1));
        widget->setFont(font);
    }

    // The background is filled because panels may lie on top of other controls, as Panel7 does in
    // Panel1; without the fill the controls underneath would show through.
    QFrame *panel(QWidget *parent, const QString &name)
    {
        auto *frame = namedChild<QFrame>(parent, name);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setAutoFillBackground(true);
        return frame;
    }

    // The list is made as long as its items, so it can open without scrolling. Qt selects the
    // first item when items are added to an empty box, so a caller sets an index only when it
    // wants another default.
    QComboBox *list(
            QWidget *parent, const QString &name, const QStringList &items, int x, int y, int w)
    {
        auto *box = place<QComboBox>(parent, name, QString(), x, y, w, 22);
        box->addItems(items);
        box->setMaxVisibleItems(static_cast<int>(items.size()));
        return box;
    }

} // namespace

Tdiagramform::Tdiagramform(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : ProgramWindow(u"diagramform"_s, u"Диаграмма измерения"_s, parent),
      m_core(core),
      m_shell(shell)
{
    setMinimumSize(850, 400);
    // The window is still hidden, so Qt holds the resize event back until it is shown.
    // resizeEvent() therefore does not run before the panels below exist.
    resize(1352, 1061);
    // buildDiagrams() must come before buildCharts(), which adds series to the charts it creates.
    // The handlers are connected after all these panels are built, because a connection needs its
    // sender to exist.
    buildTopBar();
    buildDiagrams();
    buildLeftPanel();
    buildSettingsPanel();
    buildReportPanel();
    buildCharts();
    Timer1 = namedTimer(this, u"Timer1"_s, 5000);
    Timer2 = namedTimer(this, u"Timer2"_s, 2500);
    connectHandlers();
    connectRunControls();
    connectHistogram();
    buildHelp();
    // Only Timer1 is started explicitly here, once the handlers are connected. alignPanels() comes
    // last because it uses the panels and charts of all the build steps.
    Timer1->start();
    alignPanels();
}

void Tdiagramform::buildTopBar()
{
    Panel14 = panel(this, u"Panel14"_s);
    CheckBox11 = place<QCheckBox>(Panel14, u"CheckBox11"_s, u"Настройки"_s, 8, 7, 100, 20);
    CheckBox14 = place<QCheckBox>(Panel14, u"CheckBox14"_s, u"Таблица отчета"_s, 116, 7, 130, 20);
    CheckBox28 = place<QCheckBox>(Panel14, u"CheckBox28"_s, u"Две диаграммы"_s, 254, 7, 130, 20);
    CheckBox28->setChecked(true);
    // The four buttons of the bar all get x 0 here, so only their height, width and vertical place
    // are settled; their place along the bar has to be set afterwards.
    BitBtn23 = place<QPushButton>(Panel14, u"BitBtn23"_s, u"⟳"_s, 0, 4, 26, 25);
    BitBtn23->setToolTip(u"Принудительно перерисовать диаграмму"_s);
    BitBtn20 = place<QPushButton>(Panel14, u"BitBtn20"_s, u"Настройки"_s, 0, 4, 80, 25);
    BitBtn21 = place<QPushButton>(Panel14, u"BitBtn21"_s, u"Отчет"_s, 0, 4, 60, 25);
    BitBtn26 = place<QPushButton>(Panel14, u"BitBtn26"_s, u"Гистограмма"_s, 0, 4, 90, 25);
    BitBtn26->setToolTip(u"Показать гистограмму"_s);
}

void Tdiagramform::buildLeftPanel()
{
    Panel1 = panel(this, u"Panel1"_s);
    caption(Panel1, u"Диаграмма 1"_s, 4, 2, 150, 18);
    RadioButton1 = place<QRadioButton>(Panel1, u"RadioButton1"_s, u"U (t)"_s, 4, 22, 78, 18);
    RadioButton2 = place<QRadioButton>(Panel1, u"RadioButton2"_s, u"I (t)"_s, 4, 40, 78, 18);
    RadioButton3 = place<QRadioButton>(Panel1, u"RadioButton3"_s, u"Q (t)"_s, 4, 58, 78, 18);
    RadioButton4 = place<QRadioButton>(Panel1, u"RadioButton4"_s, u"P (t)"_s, 4, 76, 78, 18);
    RadioButton5 = place<QRadioButton>(Panel1, u"RadioButton5"_s, u"I (U)"_s, 86, 22, 78, 18);
    RadioButton6 = place<QRadioButton>(Panel1, u"RadioButton6"_s, u"U (I)"_s, 86, 40, 78, 18);
    RadioButton24 = place<QRadioButton>(Panel1, u"RadioButton24"_s, u"Q(E)"_s, 86, 58, 78, 18);
    // Radio buttons with the same parent exclude one another. The seven in Panel1, the five in
    // Panel7 and the two in Panel5 are thus three separate groups, each with its own default, and
    // a choice in one leaves the others alone.
    RadioButton1->setChecked(true);
    BitBtn12 = place<QPushButton>(Panel1, u"BitBtn12"_s, u"AC"_s, 86, 76, 44, 20);

    Panel7 = panel(Panel1, u"Panel7"_s);
    // Panel7 lies over the top of Panel1 and offers the frequency diagrams in place of the time
    // diagrams. It starts hidden, so the first set is the one in view.
    Panel7->setGeometry(1, 0, 166, 80);
    RadioButton13 = place<QRadioButton>(Panel7, u"RadioButton13"_s, u"Re(F)"_s, 3, 2, 78, 18);
    RadioButton14 = place<QRadioButton>(Panel7, u"RadioButton14"_s, u"Im(F)"_s, 3, 20, 78, 18);
    RadioButton15 = place<QRadioButton>(Panel7, u"RadioButton15"_s, u"|Z|(F)"_s, 3, 38, 78, 18);
    RadioButton16 = place<QRadioButton>(Panel7, u"RadioButton16"_s, u"df(F)"_s, 85, 2, 78, 18);
    RadioButton17 = place<QRadioButton>(Panel7, u"RadioButton17"_s, u"Im(Re)"_s, 85, 20, 78, 18);
    RadioButton17->setChecked(true);
    BitBtn13 = place<QPushButton>(Panel7, u"BitBtn13"_s, u"DC"_s, 85, 54, 44, 20);
    Panel7->hide();

    Panel5 = panel(Panel1, u"Panel5"_s);
    Panel5->setGeometry(2, 100, 164, 42);
    RadioButton11 =
            place<QRadioButton>(Panel5, u"RadioButton11"_s, u"Обычная диаграмма"_s, 3, 2, 158, 18);
    RadioButton12 = place<QRadioButton>(
            Panel5, u"RadioButton12"_s, u"Гистограмма отчета"_s, 3, 21, 158, 18);
    RadioButton11->setChecked(true);

    caption(Panel1, u"Цикл"_s, 4, 150, 34, 18);
    Edit1 = place<QLineEdit>(Panel1, u"Edit1"_s, u"1"_s, 36, 148, 34, 22);
    SpeedButton9 = place<QToolButton>(Panel1, u"SpeedButton9"_s, u"▲"_s, 70, 148, 14, 11);
    SpeedButton10 = place<QToolButton>(Panel1, u"SpeedButton10"_s, u"▼"_s, 70, 159, 14, 11);
    caption(Panel1, u"Шаг"_s, 90, 150, 28, 18);
    Edit2 = place<QLineEdit>(Panel1, u"Edit2"_s, u"1"_s, 116, 148, 30, 22);
    SpeedButton11 = place<QToolButton>(Panel1, u"SpeedButton11"_s, u"▲"_s, 146, 148, 14, 11);
    SpeedButton12 = place<QToolButton>(Panel1, u"SpeedButton12"_s, u"▼"_s, 146, 159, 14, 11);
    CheckBox10 = place<QCheckBox>(Panel1, u"CheckBox10"_s, u"Все циклы"_s, 4, 174, 160, 18);
    CheckBox9 = place<QCheckBox>(Panel1, u"CheckBox9"_s, u"Все шаги"_s, 4, 192, 160, 18);
    CheckBox27 =
            place<QCheckBox>(Panel1, u"CheckBox27"_s, u"Только активный канал"_s, 4, 214, 164, 18);
    // Channels are numbered from 1, and CheckBox[] is indexed by the channel number itself, so
    // this loop leaves element 0 untouched.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        const QString n = QString::number(ch);
        // The boxes form two columns of four. Channel 6 gets x 86 and y 234 + 1 * 18 = 252, beside
        // channel 2. The grid holds eight: a ninth would land on channel 5 and repeat the object
        // name CheckBox9 given above.
        CheckBox[ch] = place<QCheckBox>(Panel1, u"CheckBox"_s + n, u"Канал "_s + n,
                ch <= 4 ? 4 : 86, 234 + ((ch - 1) % 4) * 18, 78, 18);
        CheckBox[ch]->setChecked(true);
    }
    SpeedButton13 =
            place<QToolButton>(Panel1, u"SpeedButton13"_s, u"Показать все"_s, 4, 308, 78, 20);
    SpeedButton14 =
            place<QToolButton>(Panel1, u"SpeedButton14"_s, u"Убрать все"_s, 86, 308, 78, 20);

    // The casts give the braced list one element type; the compiler cannot deduce a common one
    // from QCheckBox and QToolButton pointers.
    for (QWidget *narrow : {static_cast<QWidget *>(CheckBox27),
                 static_cast<QWidget *>(SpeedButton13), static_cast<QWidget *>(SpeedButton14)})
        smallerFont(narrow);
    Panel10 = panel(Panel1, u"Panel10"_s);
    // At 33 pixels high the panel shows little more than its first row, the title button and the
    // "×". The controls from y 32 down are clipped by it until the panel is made taller; the grid
    // at the bottom ends at 164 + 168 = 332.
    Panel10->setGeometry(2, 337, 164, 33);
    SpeedButton15 =
            place<QToolButton>(Panel10, u"SpeedButton15"_s, u"Управление и инфо."_s, 3, 4, 130, 24);
    BitBtn27 = place<QPushButton>(Panel10, u"BitBtn27"_s, u"×"_s, 136, 4, 24, 24);
    Label15 = place<QLabel>(Panel10, u"Label15"_s, u"Состояние:"_s, 4, 32, 156, 18);
    Panel11 = panel(Panel10, u"Panel11"_s);
    Panel11->setGeometry(3, 52, 158, 26);
    Label19 = place<QLabel>(Panel11, u"Label19"_s, u"0"_s, 4, 4, 96, 18);
    Label47 = place<QLabel>(Panel11, u"Label47"_s, u"a"_s, 102, 4, 10, 18);
    Label17 = place<QLabel>(Panel11, u"Label17"_s, u"В"_s, 114, 4, 40, 18);
    ComboBox8 = list(Panel11, u"ComboBox8"_s, {u"В"_s, u"мВ"_s, u"мкВ"_s}, 100, 2, 56);
    // The unit list takes the same strip as Label47 and Label17 and is stacked above them, so it
    // has to stay hidden while the labels are to be read. ComboBox6 in Panel12 is handled the same
    // way.
    ComboBox8->hide();
    Panel12 = panel(Panel10, u"Panel12"_s);
    Panel12->setGeometry(3, 80, 158, 26);
    Label20 = place<QLabel>(Panel12, u"Label20"_s, u"0"_s, 4, 4, 96, 18);
    Label23 = place<QLabel>(Panel12, u"Label23"_s, u"a"_s, 102, 4, 10, 18);
    Label18 = place<QLabel>(Panel12, u"Label18"_s, u"А"_s, 114, 4, 40, 18);
    ComboBox6 = list(
            Panel12, u"ComboBox6"_s, {u"А"_s, u"мА"_s, u"мкА"_s, u"нА"_s, u"пА"_s}, 100, 2, 56);
    ComboBox6->hide();
    BitBtn28 = place<QPushButton>(Panel10, u"BitBtn28"_s, u"Пуск"_s, 3, 110, 50, 24);
    BitBtn28->setToolTip(u"Запустить работу в активном канале"_s);
    BitBtn29 = place<QPushButton>(Panel10, u"BitBtn29"_s, u"Стоп"_s, 56, 110, 50, 24);
    BitBtn29->setToolTip(u"Остановить работу активного канала"_s);
    BitBtn31 = place<QPushButton>(Panel10, u"BitBtn31"_s, u"Монитор"_s, 109, 110, 52, 24);
    BitBtn31->setToolTip(
            u"Запустить мониторинг (отображение потенциала РЦ без сохранения) активного канала. Будет подключена внешняя ячейка активного канала, его ячейка будет отключена."_s);
    BitBtn30 = place<QPushButton>(Panel10, u"BitBtn30"_s, u"Программа"_s, 3, 136, 78, 24);
    BitBtn30->setToolTip(
            u"Быстрый переход к настройке рабочей программы (с использованием редактора единичных режимов или программатора в зависимости от типа выбранной работы)"_s);
    BitBtn32 = place<QPushButton>(Panel10, u"BitBtn32"_s, u"Сохранить"_s, 84, 136, 77, 24);
    BitBtn32->setToolTip(
            u"Сохранить имеющиеся экспериментальные данные активного канала (они также сохраняются автоматически сразу после загрузки из прибора)"_s);
    // There is nothing to save at the start, so the button has to be enabled later.
    BitBtn32->setEnabled(false);
    StringGrid2 = place<QTableWidget>(Panel10, u"StringGrid2"_s, QString(), 3, 164, 158, 168);
    StringGrid2->setColumnCount(2);
    // Nine rows of 18 take 162 of the 168 pixels, and the columns take 78 + 76 = 154 of 158, so
    // the grid fits without scroll bars. The cells have no items yet: QTableWidget::item() returns
    // null until one is set.
    StringGrid2->setRowCount(9);
    StringGrid2->horizontalHeader()->hide();
    StringGrid2->verticalHeader()->hide();
    StringGrid2->verticalHeader()->setDefaultSectionSize(18);
    StringGrid2->setColumnWidth(0, 78);
    StringGrid2->setColumnWidth(1, 76);
    StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void Tdiagramform::buildSettingsPanel()
{
    Panel2 = panel(this, u"Panel2"_s);
    smallerFont(caption(Panel2, u"Настройки измерительной"_s, 6, 4, 166, 18));
    smallerFont(caption(Panel2, u"диаграммы"_s, 6, 20, 166, 18));
    BitBtn3 = place<QPushButton>(Panel2, u"BitBtn3"_s, u"×"_s, 174, 4, 22, 22);
    int y = 44;
    // Captions wrap onto two lines in a smaller font, so the lists keep their width.
    auto row = [&](const QString &text) {
        // The label is placed at the current y, and y then moves on by 26, so the control of the
        // same row goes at y - 26. For the first row y is 44: the label stands at 42, y becomes 70
        // and ComboBox2 is placed at 44. Calling row() after its control would shift the control
        // up by a row.
        QLabel *label = caption(Panel2, text, 6, y - 2, 96, 18);
        label->setWordWrap(true);
        label->resize(96, 26);
        smallerFont(label);
        y += 26;
        return label;
    };
    Label6 = row(u"Глубина прорисовки"_s);
    Label6->setObjectName(u"Label6"_s);
    Label6->setWordWrap(true);
    ComboBox2 = list(
            Panel2, u"ComboBox2"_s, {u"5х"_s, u"4х"_s, u"3х"_s, u"2х"_s, u"1х"_s}, 104, y - 26, 90);
    ComboBox2->setCurrentIndex(0);
    row(u"Толщина линий"_s);
    QStringList widths;
    for (int w = 1; w <= 9; ++w)
        widths.append(QString::number(w));
    ComboBoxEx1 = list(Panel2, u"ComboBoxEx1"_s, widths, 104, y - 26, 90);
    row(u"Размер маркера"_s);
    QStringList sizes;
    for (int m = 1; m <= 10; ++m)
        sizes.append(QString::number(m));
    ComboBox1 = list(Panel2, u"ComboBox1"_s, sizes, 104, y - 26, 90);
    // Index 2 is marker size 3, since the list starts at 1. The line width box above keeps its
    // first item, width 1.
    ComboBox1->setCurrentIndex(2);
    // Calls row() first and then places the box at y - 26, keeping the order that the row layout
    // needs.
    auto colour = [&](const QString &name, const QString &text) {
        row(text);
        return place<TColorBox>(Panel2, name, QString(), 104, y - 26, 90, 22);
    };
    ColorBox2 = colour(u"ColorBox2"_s, u"Рабочая область"_s);
    ColorBox1 = colour(u"ColorBox1"_s, u"Оси"_s);
    ColorBox3 = colour(u"ColorBox3"_s, u"Линии"_s);
    ColorBox4 = colour(u"ColorBox4"_s, u"Шрифты"_s);
    row(u"Размер шрифтов"_s);
    ComboBox4 = list(Panel2, u"ComboBox4"_s,
            {u"8"_s, u"10"_s, u"12"_s, u"14"_s, u"16"_s, u"18"_s, u"20"_s, u"24"_s, u"30"_s,
                    u"40"_s, u"50"_s},
            104, y - 26, 90);
    ComboBox4->setCurrentIndex(1);
    CheckBox31 =
            place<QCheckBox>(Panel2, u"CheckBox31"_s, u"№ цикла = измеряемому"_s, 6, y, 190, 20);
    CheckBox32 = place<QCheckBox>(
            Panel2, u"CheckBox32"_s, u"№ шага = измеряемому"_s, 6, y + 22, 190, 20);
    // The two boxes end at y + 42, so 52 leaves a gap of 10 pixels before the units heading.
    y += 52;
    caption(Panel2, u"Единицы измерения"_s, 6, y, 190, 18);
    y += 22;
    row(u"Потенциал"_s);
    ComboBox7 = list(Panel2, u"ComboBox7"_s, {u"В"_s, u"мВ"_s, u"мкВ"_s}, 104, y - 26, 90);
    row(u"Ток"_s);
    ComboBox9 = list(
            Panel2, u"ComboBox9"_s, {u"А"_s, u"мА"_s, u"мкА"_s, u"нА"_s, u"пА"_s}, 104, y - 26, 90);
    row(u"Время"_s);
    ComboBox10 = list(Panel2, u"ComboBox10"_s,
            {u"Час"_s, u"Минута"_s, u"Секунда"_s, u"Миллисекунда"_s, u"Микросекунда"_s}, 104,
            y - 26, 90);
    row(u"Заряд"_s);
    ComboBox11 = list(Panel2, u"ComboBox11"_s,
            {u"МКл"_s, u"ККл"_s, u"Кл"_s, u"мКл"_s, u"мкКл"_s, u"нКл"_s}, 104, y - 26, 90);
    row(u"Импеданс"_s);
    ComboBox12 = list(Panel2, u"ComboBox12"_s,
            {u"ТОм"_s, u"ГОм"_s, u"МОм"_s, u"КОм"_s, u"Ом"_s, u"мОм"_s, u"мкОм"_s}, 104, y - 26,
            90);
    // The defaults are the units without a prefix: volt, ampere, second, coulomb and ohm. The
    // indices depend on the order of the lists above: coulomb, for example, is third after "МКл"
    // and "ККл", hence 2. Adding or moving a unit means changing these numbers too.
    ComboBox7->setCurrentIndex(0);
    ComboBox9->setCurrentIndex(0);
    ComboBox10->setCurrentIndex(2);
    ComboBox11->setCurrentIndex(2);
    ComboBox12->setCurrentIndex(4);
    // Kept in "Forms.txt" only; the drawing does not use them.
    RadioButton7 = place<QRadioButton>(Panel2, u"RadioButton7"_s,
            u"Номер цикла и шага выбирает пользователь"_s, 6, y, 190, 18);
    RadioButton8 = place<QRadioButton>(Panel2, u"RadioButton8"_s,
            u"Номер цикла и шага автоматически = текущим"_s, 6, y, 190, 18);
    CheckBox12 = place<QCheckBox>(
            Panel2, u"CheckBox12"_s, u"Добавлять запас по оси времени"_s, 6, y, 190, 18);
    CheckBox13 = place<QCheckBox>(
            Panel2, u"CheckBox13"_s, u"Начинать ось времени с нуля"_s, 6, y, 190, 18);
    RadioButton7->setChecked(true);
    CheckBox13->setChecked(true);
    // These four share one position, which does no harm because they are hidden at once and only
    // carry a value.
    for (QWidget *hidden :
            {static_cast<QWidget *>(RadioButton7), static_cast<QWidget *>(RadioButton8),
                    static_cast<QWidget *>(CheckBox12), static_cast<QWidget *>(CheckBox13)})
        hidden->hide();
    // The panel starts hidden, in step with CheckBox11, which starts unticked; settingsWidth()
    // goes by that box and alignPanels() by the panel's visibility, so the two must change
    // together.
    Panel2->hide();
}

void Tdiagramform::buildReportPanel()
{
    Panel3 = panel(this, u"Panel3"_s);
    Label13 = place<QLabel>(
            Panel3, u"Label13"_s, u"Отчетная таблица активного канала"_s, 0, 2, 260, 18);
    caption(Panel3, u"Интервал расчета заряда, с.:"_s, 6, 24, 180, 18);
    Edit5 = place<QLineEdit>(Panel3, u"Edit5"_s, u"5"_s, 190, 22, 60, 22);
    Edit6 = place<QLineEdit>(Panel3, u"Edit6"_s, u"6"_s, 254, 22, 60, 22);
    CheckBox38 =
            place<QCheckBox>(Panel3, u"CheckBox38"_s, u"Считать за все время"_s, 320, 24, 170, 18);
    ComboBox13 = list(Panel3, u"ComboBox13"_s,
            {u"Само значение"_s, u"% отл.от предыдущего"_s, u"% от максимального"_s}, 494, 22, 170);
    ComboBox13->setCurrentIndex(0);
    caption(Panel3, u"Суммарный заряд за весь эксперимент"_s, 672, 24, 250, 18);
    Label40 = place<QLabel>(Panel3, u"Label40"_s, u"0"_s, 924, 24, 110, 18);
    Label41 = place<QLabel>(Panel3, u"Label41"_s, QString(), 1036, 24, 50, 18);
    StringGrid1 = place<QTableWidget>(Panel3, u"StringGrid1"_s, QString(), 4, 48, 600, 190);
    StringGrid1->setToolTip(u"Отчетная таблица текущих параметров эксперимента "_s);
    StringGrid1->setColumnCount(16);
    StringGrid1->setRowCount(2);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BitBtn4 = place<QPushButton>(Panel3, u"BitBtn4"_s, u"×"_s, 0, 4, 24, 24);
    BitBtn5 = place<QPushButton>(Panel3, u"BitBtn5"_s, u"⚙"_s, 0, 48, 24, 24);
    BitBtn10 = place<QPushButton>(Panel3, u"BitBtn10"_s, u"▥"_s, 0, 76, 24, 24);

    Panel4 = panel(Panel3, u"Panel4"_s);
    Panel4->resize(560, 170);
    // The two arrays run in parallel: entry k gives the number in the object name and the caption
    // of the same box. Both must cover every element of ReportColumnBoxes. Number 23 is left out
    // because that box is made separately below.
    const int numbers[] = {15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 33, 34, 35};
    const QString captions[] = {u"Физический № цикла"_s, u"Прошедший заряд"_s, u"Потенциал РЦ до"_s,
            u"Потенциал РЦ после"_s, u"Потенциал установления"_s, u"Ток установления"_s,
            u"Скорость развертки"_s, u"Количество точек данных"_s, u"Время работы"_s,
            u"Режим прибора"_s, u"Рабочий режим"_s, u"E-стационарный"_s, u"I-стационарный"_s,
            u"P-стационарная"_s};
    // Boxes fill columns of five from top to bottom. For k = 7 the column is 1 and the row is 2,
    // so CheckBox22 goes to x 6 + 184 = 190 and y 6 + 40 = 46.
    for (std::size_t k = 0; k < ReportColumnBoxes.size(); ++k)
        ReportColumnBoxes[k] = place<QCheckBox>(Panel4, u"CheckBox"_s + QString::number(numbers[k]),
                captions[k], 6 + static_cast<int>(k / 5) * 184, 6 + static_cast<int>(k % 5) * 20,
                180, 18);
    // This box takes the next free cell of the grid, the one k = 14 would get: x 6 + 2 * 184 =
    // 374, y 6 + 4 * 20 = 86. It is ticked and disabled, so the user cannot turn this column off.
    CheckBox23 =
            place<QCheckBox>(Panel4, u"CheckBox23"_s, u"Признак завершения"_s, 374, 86, 180, 18);
    CheckBox23->setChecked(true);
    CheckBox23->setEnabled(false);
    RadioButton9 = place<QRadioButton>(
            Panel4, u"RadioButton9"_s, u"В строках циклы для выбранного шага"_s, 6, 116, 300, 18);
    RadioButton10 = place<QRadioButton>(
            Panel4, u"RadioButton10"_s, u"В строках шаги для выбранного цикла"_s, 6, 136, 300, 18);
    RadioButton10->setChecked(true);
    // The button is kept in a local variable because nothing but this connection needs it; Panel4
    // owns it as its parent.
    auto *close = place<QPushButton>(Panel4, u"BitBtn6"_s, u"×"_s, 530, 4, 24, 24);
    connect(close, &QPushButton::clicked, this, [this] {
        Panel4->hide();
        requestRedraw();
    });
    // Both panels start hidden. Panel4 is a child of Panel3, so it can be seen only while the
    // report panel is open too.
    Panel4->hide();
    Panel3->hide();
}

void Tdiagramform::buildDiagrams()
{
    Panel100 = panel(this, u"Panel100"_s);
    Panel100->setFrameShape(QFrame::NoFrame);
    Panel8 = namedChild<QFrame>(Panel100, u"Panel8"_s);
    Panel8->setGeometry(0, 0, 0, 0);
    // The three charts share Panel100 and overlap there, so one is to be shown at a time; Chart1
    // is the one at the start.
    Chart1 = namedChild<QCustomPlot>(Panel100, u"Chart1"_s);
    Chart2 = namedChild<QCustomPlot>(Panel100, u"Chart2"_s);
    Chart3 = namedChild<QCustomPlot>(Panel100, u"Chart3"_s);
    Chart2->hide();
    Chart3->hide();
    buildHistogramPanel();

    Panel101 = panel(this, u"Panel101"_s);
    Panel101->setFrameShape(QFrame::NoFrame);
    Panel13 = panel(Panel101, u"Panel13"_s);
    // Only the height of 66 lasts: alignPanels() stretches the panel to the width of Panel101 and
    // puts Chart4 below it.
    Panel13->setGeometry(0, 0, 100, 66);
    caption(Panel13, u"Диаграмма 2"_s, 4, 2, 90, 18);
    RadioButton18 = place<QRadioButton>(Panel13, u"RadioButton18"_s, u"U (t)"_s, 4, 22, 56, 18);
    RadioButton19 = place<QRadioButton>(Panel13, u"RadioButton19"_s, u"I (t)"_s, 60, 22, 56, 18);
    RadioButton20 = place<QRadioButton>(Panel13, u"RadioButton20"_s, u"Q (t)"_s, 116, 22, 56, 18);
    RadioButton21 = place<QRadioButton>(Panel13, u"RadioButton21"_s, u"P (t)"_s, 172, 22, 56, 18);
    RadioButton22 = place<QRadioButton>(Panel13, u"RadioButton22"_s, u"I (U)"_s, 4, 42, 56, 18);
    RadioButton23 = place<QRadioButton>(Panel13, u"RadioButton23"_s, u"U (I)"_s, 60, 42, 56, 18);
    RadioButton25 = place<QRadioButton>(Panel13, u"RadioButton25"_s, u"Q(E)"_s, 116, 42, 56, 18);
    RadioButton18->setChecked(true);
    caption(Panel13, u"Цикл"_s, 236, 22, 32, 18);
    Edit3 = place<QLineEdit>(Panel13, u"Edit3"_s, u"1"_s, 268, 20, 34, 22);
    SpeedButton23 = place<QToolButton>(Panel13, u"SpeedButton23"_s, u"▲"_s, 302, 20, 14, 11);
    SpeedButton24 = place<QToolButton>(Panel13, u"SpeedButton24"_s, u"▼"_s, 302, 31, 14, 11);
    caption(Panel13, u"Шаг"_s, 236, 44, 32, 18);
    Edit4 = place<QLineEdit>(Panel13, u"Edit4"_s, u"1"_s, 268, 42, 34, 22);
    SpeedButton25 = place<QToolButton>(Panel13, u"SpeedButton25"_s, u"▲"_s, 302, 42, 14, 11);
    SpeedButton26 = place<QToolButton>(Panel13, u"SpeedButton26"_s, u"▼"_s, 302, 53, 14, 11);
    CheckBox30 = place<QCheckBox>(Panel13, u"CheckBox30"_s, u"Все циклы"_s, 324, 22, 100, 18);
    CheckBox29 = place<QCheckBox>(Panel13, u"CheckBox29"_s, u"Все шаги"_s, 324, 42, 100, 18);
    BitBtn36 = place<QPushButton>(Panel13, u"BitBtn36"_s, u"×"_s, 0, 4, 22, 22);
    BitBtn36->setToolTip(u"Закрыть отчетную таблицу"_s);
    Chart4 = namedChild<QCustomPlot>(Panel101, u"Chart4"_s);

    // Stores each button in SpeedButtons under the number used in its object name, so the
    // container must reach index 28. All buttons start at 0, 0 with a size of 20 by 20 and need
    // placing afterwards. Numbers 9 to 15 and 23 to 26 are separate members and are not entered
    // here.
    auto speed = [this](QWidget *parent, int number, const QString &text) {
        SpeedButtons[number] = place<QToolButton>(
                parent, u"SpeedButton"_s + QString::number(number), text, 0, 0, 20, 20);
    };
    // Each chart gets four arrow buttons in the fixed order left, right, down, up, so the position
    // in the array decides the meaning: 17 is the second entry for Chart4 and becomes its "→".
    // Every row must keep the same types, or the braced list will not compile.
    for (auto [chart, numbers] :
            {std::pair{Chart3, std::array{1, 2, 3, 4}}, std::pair{Chart1, std::array{5, 6, 7, 8}},
                    std::pair{Chart4, std::array{16, 17, 18, 19}}}) {
        speed(chart, numbers[0], u"←"_s);
        speed(chart, numbers[1], u"→"_s);
        speed(chart, numbers[2], u"↓"_s);
        speed(chart, numbers[3], u"↑"_s);
    }
    speed(Chart1, 20, u"◀"_s);
    speed(Chart4, 21, u"▶"_s);
    speed(Chart3, 22, u"◀"_s);
    speed(Chart2, 27, u"◀"_s);
    speed(Chart2, 28, u"◀"_s);
    // Buttons 27 and 28 start with the same sign on the same chart, but only 27 is visible at
    // first.
    SpeedButtons[28]->hide();
    auto button = [](QWidget *parent, const QString &name, const QString &text) {
        return place<QPushButton>(parent, name, text, 0, 4, 86, 22);
    };
    BitBtn15 = button(Chart1, u"BitBtn15"_s, u"Печать"_s);
    BitBtn17 = button(Chart1, u"BitBtn17"_s, u"Сохранить"_s);
    BitBtn18 = button(Chart3, u"BitBtn18"_s, u"Печать"_s);
    BitBtn16 = button(Chart3, u"BitBtn16"_s, u"Сохранить"_s);
    BitBtn33 = button(Chart4, u"BitBtn33"_s, u"Печать"_s);
    BitBtn34 = button(Chart4, u"BitBtn34"_s, u"Сохранить"_s);
    // The parent is the window itself, not a panel, and the size is a placeholder; alignPanels()
    // does not place this box.
    Memo1 = place<QPlainTextEdit>(this, u"Memo1"_s, QString(), 0, 0, 10, 10);
    Memo1->setToolTip(
            u"Информация о завершении работы для каждого канала для выбранного цикла и шага работы. После завершения работы рекомендуется более детальный просмотр зарегистрированных данных в режиме обработки"_s);
    Memo1->hide();
}

void Tdiagramform::buildCharts()
{
    // Makes count consecutive names beginning at from: a stem of "Series" with 9 and 8 gives
    // Series9 to Series16.
    auto names = [](const QString &stem, int from, int count) {
        QStringList list;
        for (int k = 0; k < count; ++k)
            list.append(stem + QString::number(from + k));
        return list;
    };
    // Adds series in a fixed order: the eight lines, the eight markers, then the cleared and the
    // latest points. Both main charts are built this way, so a given place in the order has the
    // same role in each. Keep that order when adding a series.
    auto build = [](QCustomPlot &chart, const QStringList &lines, const QStringList &markers,
                         const QString &cleared, const QString &latest) {
        for (const QString &name : lines)
            addOrderedSeries(chart, name, true);
        for (const QString &name : markers)
            addOrderedSeries(chart, name, false, QCPScatterStyle::ssCircle);
        addOrderedSeries(chart, cleared, false, QCPScatterStyle::ssCircle);
        addOrderedSeries(chart, latest, false, QCPScatterStyle::ssCircle);
    };
    build(*Chart1, names(u"Series"_s, 1, 8), names(u"Series"_s, 9, 8), u"Series17"_s,
            u"Series22"_s);
    build(*Chart4, names(u"HorizLineSeries"_s, 1, 8), names(u"PointSeries"_s, 1, 8),
            u"PointSeries9"_s, u"PointSeries10"_s);
    // Chart3 has its own three series, and their numbers fill part of the gap between Series17 and
    // Series22 of Chart1.
    addOrderedSeries(*Chart3, u"Series19"_s, false, QCPScatterStyle::ssNone);
    addOrderedSeries(*Chart3, u"Series20"_s, false, QCPScatterStyle::ssCircle);
    addOrderedSeries(*Chart3, u"Series21"_s, false, QCPScatterStyle::ssCircle);
    // Chart2 is left out: it gets neither series nor dragging and zooming in this function.
    for (QCustomPlot *chart : {Chart1, Chart3, Chart4})
        chart->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
}

void Tdiagramform::requestRedraw()
{
    // While RedrawBusy is not zero the request is dropped, not queued. Otherwise the flag is
    // simply set to 1, so several requests made before it is taken up count as one.
    if (RedrawBusy == 0)
        m_core.State.Signals.RedrawRequested.store(1);
}

int Tdiagramform::settingsWidth() const
{
    // The answer follows the tick box, not the panel's actual visibility.
    return CheckBox11->isChecked() ? Panel2->width() : 0;
}

void Tdiagramform::alignPanels()
{
    const int w = width();
    const int h = height();
    Panel14->setGeometry(0, 0, w, 33);
    // isVisibleTo() tells whether the panel would be seen if this window were shown. isVisible()
    // would be false for every panel during the constructor, when the window itself is still
    // hidden.
    const int reportHeight = Panel3->isVisibleTo(this) ? 243 : 0;
    if (reportHeight > 0)
        Panel3->setGeometry(0, h - reportHeight, w, reportHeight);
    const int top = 33;
    // The body gets what the bar and the report leave: at a height of 1061 with the report open
    // that is 1061 - 33 - 243 = 785. A window too low for both gives 0 instead of a negative
    // height.
    const int bodyHeight = std::max(0, h - top - reportHeight);
    Panel1->setGeometry(0, top, 169, bodyHeight);
    int left = 169;
    if (Panel2->isVisibleTo(this)) {
        Panel2->setGeometry(left, top, 200, bodyHeight);
        left += 200;
    }
    // The wanted width is cut to the space that is left, while m_panel101Width itself keeps its
    // value, so the panel regains its width when the window grows. With w 1352 and the settings
    // open, left is 369; a wanted 600 puts Panel101 at x 752 and leaves Panel100 383 wide. The
    // inner max() matters because std::clamp() needs an upper bound not below the lower one.
    const int right = std::clamp(m_panel101Width, 0, std::max(0, w - left));
    Panel101->setGeometry(w - right, top, right, bodyHeight);
    Panel101->setVisible(right > 0);
    Panel100->setGeometry(left, top, std::max(0, w - left - right), bodyHeight);
    // Chart1 and Chart3 both fill Panel100, whichever is showing, so switching between them needs
    // no new layout.
    for (QCustomPlot *chart : {Chart1, Chart3})
        chart->setGeometry(0, 0, Panel100->width(), Panel100->height());
    // The histogram's control panel stands above it.
    Chart2->setGeometry(0, Panel6->height(), Panel100->width(),
            std::max(1, Panel100->height() - Panel6->height()));
    // A chart is never sized to nothing: it would paint into an empty buffer.
    if (right > 0) {
        Panel13->setGeometry(0, 0, Panel101->width(), 66);
        // The close button is 22 wide and keeps 4 pixels from the right edge: in a panel 600 wide
        // it stands at 574.
        BitBtn36->move(std::max(0, Panel13->width() - 26), 4);
        Chart4->setGeometry(0, 66, Panel101->width(), std::max(1, Panel101->height() - 66));
    }
}

void Tdiagramform::resizeEvent(QResizeEvent *event)
{
    ProgramWindow::resizeEvent(event);
    ArrangePanels();
    ArrangeToolbar();
    // The signal is set directly, without the RedrawBusy test of requestRedraw(), so a resize is
    // not lost while a redraw is being held back.
    m_core.State.Signals.RedrawRequested.store(1);
    if (m_peers.Popup)
        m_peers.Popup->hide();
}

void Tdiagramform::closeEvent(QCloseEvent *event)
{
    m_peers.Popup->hide();
    ProgramWindow::closeEvent(event);
}

void Tdiagramform::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. FormShow() runs only when the program shows the window, and then each time it does
    // so.
    if (!event->spontaneous())
        FormShow();
}

void Tdiagramform::putFormsState(settings::FormsState &state) const
{
    // The controls are collected by the shared helper. The two members below are not widgets, so
    // they have to be copied by hand.
    putFormsControls(*this, settings::FormsWindow::Tdiagramform, state);
    state.Variables.LiveReportColumnFlags = LiveReportColumnFlags;
    state.Variables.DiagramAxisOffsets = DiagramAxisOffsets;
}

// The reverse of the copying in putFormsState(), one variable per call: only the member named by
// which is replaced, and any other value is ignored. A new kept variable needs a line in both
// methods, or it will be stored and never taken back.
void Tdiagramform::takeFormsVariable(
        const settings::FormsVariables &variables, settings::FormsVariable which)
{
    if (which == settings::FormsVariable::LiveReportColumnFlags)
        LiveReportColumnFlags = variables.LiveReportColumnFlags;
    if (which == settings::FormsVariable::DiagramAxisOffsets)
        DiagramAxisOffsets = variables.DiagramAxisOffsets;
}

} // namespace ovalis::ui
