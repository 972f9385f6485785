/*
 * Builds two template panels for the programmer, one for cyclic charge and discharge and one for a
 * series of cyclic voltammetry scans at different rates, and turns their fields into programmer
 * steps. Controls are kept in maps under the numbers in their names, so the building, reading and
 * repainting code all rely on the same numbering. An edit starts a timer that toggles the look of
 * the panel's create button. Pressing that button parses the input, resets the programmer, checks
 * the values, shows them back with corrections in red and stores the generated steps one by one
 * through the shared editor. The panels must be built before their handlers are connected, because
 * connecting uses the stored pointers.
 */
#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeKind.h"
#include "core/techniques/ProgrammerTemplates.h"
#include "ui/shell/ProgramShell.h"
#include "ui/techniques/TPROGForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/StatusBar.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // Sky blue marks the chosen entry in chooseTemplate, red a value changed by a check, and
    // orange a suspicious but accepted combination.
    const QColor SkyBlue(166, 202, 240);
    const QColor Red(255, 0, 0);
    const QColor Orange(255, 158, 0);

    // Sets both Base and Button because the same helper colours line edits and combo boxes, which
    // may draw their background from different palette roles. White stands for the normal look and
    // also switches the automatic background fill off again.
    void paintBase(QWidget *widget, const QColor &colour)
    {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Button, colour);
        widget->setPalette(palette);
        widget->setAutoFillBackground(colour != QColor(Qt::white));
    }

    // Unit and caption labels renamed by the radio buttons, keyed by frame and role.
    constexpr int ValueCaption = 0;
    constexpr int ValueUnit = 1;

    // Gives each cycler label its own key in m_units: frame 0 uses 100 and 101, frame 1 uses 110
    // and 111. A role must stay below 10, or it would run into the keys of the next frame.
    int frameKey(int frame, int role)
    {
        return 100 + 10 * frame + role;
    }

    // Keys for the scan panel's unit labels. They live in the same m_units map as the frameKey
    // values, so they start at 200, well above the 111 that frame 1 reaches.
    constexpr int FirstRateUnit = 200;
    constexpr int LastRateUnit = 201;
    constexpr int StartUnit = 202;
    constexpr int MaximumUnit = 203;
    constexpr int MinimumUnit = 204;

    /// A control named by its prefix and number, noted under the number.
    template <typename T>
    T *numbered(QWidget *parent, const QString &prefix, int number, std::map<int, T *> &into)
    {
        T *control = namedChild<T>(parent, prefix + QString::number(number));
        into[number] = control;
        return control;
    }

    // Serves both the m_help entry for the cycler panel and the description button, so the two
    // places show the same text.
    QStringList cyclerHelp()
    {
        return {u"Это шаблон циклического заряда-разряда (циклера ХИТ)."_s,
                u"Создаются два шага - заряд и разряд, к которым можно добавить другие шаги."_s,
                u"Другие критерии завершения задаются редактированием шага после нажатия "
                u"\"Создать\"."_s,
                u"Измерения потенциала разомкнутой цепи до и после шага служат релаксациями."_s,
                u"После редактирования параметров нажмите \"Создать\", при необходимости "
                u"отредактируйте шаги, введите количество циклов и нажмите \"Применить\"."_s,
                u"Полярность образца защищается защитой по потенциалу, задаваемой из главного "
                u"окна."_s};
    }

    QStringList scanRateHelp()
    {
        return {u"Это шаблон, который создает режим, где каждый шаг это однотипная ЦВА, но со "
                u"своей скоростью развертки."_s,
                u"На каждом шаге сохраняется только один цикл развертки."_s,
                u"Перед ним на каждой скорости выполняются холостые циклы."_s,
                u"При развертке потенциала диапазоны потенциала выбираются по значениям, "
                u"диапазон тока автоматический, начиная со среднего."_s,
                u"При развертке тока диапазон тока выбирается по значениям, диапазон "
                u"потенциала самый грубый."_s};
    }

} // namespace

// Lays out one half of the cycler and registers its controls by number. Frame 0 gets edits 5 to 9
// and radio buttons, combo boxes and check boxes 1 and 2; frame 1 gets edits 10 to 14 and numbers
// 3 and 4. BitBtn7Click uses the same formulas to read them, so a change of numbering must be made
// in both places.
QGroupBox *TPROGForm::buildCyclerFrame(QWidget *parent, const QString &title, int frame)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    // The five edits follow this base in a fixed order: control value, end value, timeout, time
    // before and time after. For frame 1 the base is 10, so its timeout is Edit[12].
    const int base = 5 + 5 * frame;
    auto edit = [this, box](int number) {
        QLineEdit *field = numbered(box, u"Edit"_s, number, Edit);
        field->setMaximumWidth(80);
        return field;
    };
    auto radio = [this, box](int number, const QString &caption) {
        QRadioButton *button = numbered(box, u"RadioButton"_s, number, RadioButton);
        button->setText(caption);
        return button;
    };
    auto combo = [this, box](int number, const QStringList &items) {
        QComboBox *list = numbered(box, u"ComboBox"_s, number, ComboBox);
        list->addItems(items);
        list->setCurrentIndex(0);
        return list;
    };
    auto check = [this, box](int number, const QString &caption) {
        QCheckBox *tick = numbered(box, u"CheckBox"_s, number, CheckBox);
        tick->setText(caption);
        return tick;
    };
    grid->addWidget(radio(1 + 2 * frame, u"Потенциал"_s), 0, 0);
    grid->addWidget(radio(2 + 2 * frame, u"Ток"_s), 0, 1);
    RadioButton[1 + 2 * frame]->setChecked(true);
    // The explicit group limits the exclusive choice to this pair of buttons.
    auto *group = new QButtonGroup(box);
    group->addButton(RadioButton[1 + 2 * frame]);
    group->addButton(RadioButton[2 + 2 * frame]);
    m_units[frameKey(frame, ValueCaption)] = new QLabel(u"Потенциал"_s, box);
    m_units[frameKey(frame, ValueUnit)] = new QLabel(u"мВ"_s, box);
    grid->addWidget(m_units[frameKey(frame, ValueCaption)], 1, 0);
    grid->addWidget(edit(base), 1, 1);
    grid->addWidget(m_units[frameKey(frame, ValueUnit)], 1, 2);
    grid->addWidget(new QLabel(u"Закончить при"_s, box), 2, 0);
    auto *end = new QHBoxLayout;
    // The index, not the text, is what BitBtn7Click reads as the end condition: 0 is ">" and 1 is
    // "<". Reordering the items would reverse the meaning of a step's end.
    end->addWidget(combo(1 + 2 * frame, {u">"_s, u"<"_s}));
    end->addWidget(edit(base + 1));
    grid->addLayout(end, 2, 1);
    // Item 0 is always charge. Item 1 is the quantity that is not being controlled, so
    // UpdateChargeDischargeCaptions rewrites its text when the radio buttons change.
    grid->addWidget(combo(2 + 2 * frame, {u"Кл"_s, u"мА"_s}), 2, 2);
    grid->addWidget(new QLabel(u"Таймаут"_s, box), 3, 0);
    grid->addWidget(edit(base + 2), 3, 1);
    grid->addWidget(new QLabel(u"с."_s, box), 3, 2);
    grid->addWidget(check(1 + 2 * frame, u"Е Р.Ц. до"_s), 4, 0);
    grid->addWidget(edit(base + 3), 4, 1);
    grid->addWidget(new QLabel(u"с."_s, box), 4, 2);
    grid->addWidget(check(2 + 2 * frame, u"Е Р.Ц. после"_s), 5, 0);
    grid->addWidget(edit(base + 4), 5, 1);
    grid->addWidget(new QLabel(u"с."_s, box), 5, 2);
    const QString initial[] = {u"100"_s, u"0,001"_s, u"3600"_s, u"10"_s, u"10"_s};
    for (int k = 0; k < 5; ++k)
        Edit[base + k]->setText(initial[k]);
    return box;
}

// Needs Panel3, ListBox1, Edit102 and Edit103 to exist already. The order inside matters too: the
// caption updates at the end read radio buttons and write labels from both panels, so they can run
// only once everything above has been created.
void TPROGForm::buildTemplatePanels()
{
    Panel1 = namedChild<QGroupBox>(Panel3, u"Panel1"_s);
    Panel1->setTitle(u"Циклический заряд-разряд"_s);
    auto *cycler = new QVBoxLayout(Panel1);
    cycler->setContentsMargins(6, 4, 6, 4);
    BitBtn11 = namedChild<QPushButton>(Panel1, u"BitBtn11"_s);
    BitBtn11->setText(u"×"_s);
    BitBtn11->setFixedSize(22, 22);
    cycler->addWidget(BitBtn11, 0, Qt::AlignRight);
    cycler->addWidget(buildCyclerFrame(Panel1, u"Прямой ход (шаг 1)"_s, 0));
    cycler->addWidget(buildCyclerFrame(Panel1, u"Обратный ход (шаг 2)"_s, 1));
    auto *cyclerButtons = new QHBoxLayout;
    BitBtn28 = namedChild<QPushButton>(Panel1, u"BitBtn28"_s);
    BitBtn28->setText(u"Описание"_s);
    BitBtn7 = namedChild<QPushButton>(Panel1, u"BitBtn7"_s);
    BitBtn7->setText(u"Создать"_s);
    cyclerButtons->addWidget(BitBtn28);
    cyclerButtons->addWidget(BitBtn7);
    cycler->addLayout(cyclerButtons);
    // buildCyclerFrame gives both frames 100 and ">". The reverse step is changed here to -100 and
    // "<", so the untouched template describes two opposite half-cycles.
    Edit[10]->setText(u"-100"_s);
    ComboBox[3]->setCurrentIndex(1);

    Panel4 = namedChild<QGroupBox>(Panel3, u"Panel4"_s);
    Panel4->setTitle(u"ЦВА, сканирование скоростей"_s);
    auto *scan = new QGridLayout(Panel4);
    scan->setContentsMargins(6, 4, 6, 4);
    BitBtn12 = namedChild<QPushButton>(Panel4, u"BitBtn12"_s);
    BitBtn12->setText(u"×"_s);
    BitBtn12->setFixedSize(22, 22);
    scan->addWidget(BitBtn12, 0, 2, Qt::AlignRight);
    // Numbers 5 and 6 continue after the four cycler buttons in the same map; subtracting 5 gives
    // the grid columns 0 and 1.
    for (int number : {5, 6}) {
        RadioButton[number] =
                namedChild<QRadioButton>(Panel4, u"RadioButton"_s + QString::number(number));
        RadioButton[number]->setText(number == 5 ? u"Потенциал"_s : u"Ток"_s);
        scan->addWidget(RadioButton[number], 1, number - 5);
    }
    RadioButton[5]->setChecked(true);
    auto *group = new QButtonGroup(Panel4);
    group->addButton(RadioButton[5]);
    group->addButton(RadioButton[6]);

    // Ties one grid row to its edit number and to the m_units key of its unit label, so that
    // UpdateScanRateCaptions can later find the label.
    struct Row
    {
        int edit;
        const char16_t *caption;
        int unitKey;
        const char16_t *initial;
    };

    const Row rows[] = {{15, u"Первая скорость развертки", FirstRateUnit, u"100"},
            {16, u"Последняя скорость развертки", LastRateUnit, u"10"},
            {17, u"Стартовое значение", StartUnit, u"0"}, {18, u"Максимум", MaximumUnit, u"1000"},
            {19, u"Минимум", MinimumUnit, u"-1000"}};
    int line = 2;
    for (const Row &row : rows) {
        scan->addWidget(new QLabel(QString::fromUtf16(row.caption), Panel4), line, 0);
        Edit[row.edit] = namedChild<QLineEdit>(Panel4, u"Edit"_s + QString::number(row.edit));
        Edit[row.edit]->setText(QString::fromUtf16(row.initial));
        Edit[row.edit]->setMaximumWidth(80);
        scan->addWidget(Edit[row.edit], line, 1);
        // Created without text; the UpdateScanRateCaptions call at the end of this method fills in
        // the unit for the selected control kind.
        m_units[row.unitKey] = new QLabel(Panel4);
        scan->addWidget(m_units[row.unitKey], line, 2);
        ++line;
    }
    // Adds a count field with its up and down buttons. The button pointers come in by reference
    // because the lambda assigns the form's members, and line is captured by reference so each
    // call moves on to the next grid row.
    auto countRow = [this, scan, &line](int edit, const QString &caption, const QString &initial,
                            QPushButton *&up, QPushButton *&down, const QString &upName,
                            const QString &downName) {
        scan->addWidget(new QLabel(caption, Panel4), line, 0);
        Edit[edit] = namedChild<QLineEdit>(Panel4, u"Edit"_s + QString::number(edit));
        Edit[edit]->setText(initial);
        Edit[edit]->setMaximumWidth(80);
        scan->addWidget(Edit[edit], line, 1);
        auto *spins = new QVBoxLayout;
        spins->setSpacing(0);
        up = namedChild<QPushButton>(Panel4, upName);
        up->setText(u"▲"_s);
        up->setFixedSize(22, 12);
        down = namedChild<QPushButton>(Panel4, downName);
        down->setText(u"▼"_s);
        down->setFixedSize(22, 12);
        spins->addWidget(up);
        spins->addWidget(down);
        scan->addLayout(spins, line, 2);
        ++line;
    };
    countRow(20, u"Количество скоростей"_s, u"3"_s, SpeedButton9, SpeedButton10, u"SpeedButton9"_s,
            u"SpeedButton10"_s);
    countRow(3, u"Количество холостых циклов"_s, u"0"_s, SpeedButton1, SpeedButton2,
            u"SpeedButton1"_s, u"SpeedButton2"_s);
    BitBtn13 = namedChild<QPushButton>(Panel4, u"BitBtn13"_s);
    BitBtn13->setText(u"Описание"_s);
    BitBtn8 = namedChild<QPushButton>(Panel4, u"BitBtn8"_s);
    BitBtn8->setText(u"Создать"_s);
    scan->addWidget(BitBtn13, line, 0);
    scan->addWidget(BitBtn8, line, 1, 1, 2);
    // The empty row below the buttons takes up spare height, which keeps the fields together at
    // the top.
    scan->setRowStretch(line + 1, 1);

    // Both templates start hidden; chooseTemplate reveals one when its entry is picked.
    Panel1->hide();
    Panel4->hide();
    m_help[Panel1] = cyclerHelp();
    m_help[Panel4] = scanRateHelp();
    m_help[ListBox1] = {u"Это панель, в которой Вы можете выбрать в каком виде использовать "
                        u"программатор"_s,
            u"Программатор используется в обычном виде или с одним из двух шаблонов."_s,
            u"Шаблон не меняет ни одной функции программатора."_s,
            u"После создания каждый шаг можно отредактировать."_s,
            u"Шаблоны сами выбирают диапазоны и скорости для подключенного прибора."_s};
    // The casts give the braced list a single element type, which the loop needs because the
    // pointers belong to different widget classes.
    for (QWidget *area : {static_cast<QWidget *>(Panel1), static_cast<QWidget *>(Panel4),
                 static_cast<QWidget *>(ListBox1)})
        area->installEventFilter(this);
    Edit102->setToolTip(u"Режим циклера ХИТ. После редактирования параметров заряда и разряда "
                        u"введите также необходимое количество циклов программатора"_s);
    Edit103->setToolTip(u"В этом режиме прибор последовательно выполнит по одному полному циклу "
                        u"ЦВА, каждый на своей скорости. Первая и последняя скорости задаются "
                        u"пользователем, промежуточные вычисляются как средние геометрические"_s);
    UpdateChargeDischargeCaptions();
    UpdateScanRateCaptions();
}

// Must run after buildTemplatePanels, since it dereferences the panel buttons and the numbered
// controls. Connecting this late also means the initial texts and checks set while building do not
// start the timers.
void TPROGForm::connectTemplateHandlers()
{
    Timer2 = namedTimer(this, u"Timer2"_s, 500);
    Timer3 = namedTimer(this, u"Timer3"_s, 500);
    connect(Timer2, &QTimer::timeout, this, &TPROGForm::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TPROGForm::Timer3Timer);
    for (QLineEdit *entry : {Edit101, Edit102, Edit103})
        entry->installEventFilter(this);
    connect(BitBtn11, &QPushButton::clicked, this, &TPROGForm::BitBtn11Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TPROGForm::BitBtn12Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TPROGForm::BitBtn7Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TPROGForm::BitBtn8Click);
    connect(BitBtn28, &QPushButton::clicked, this, &TPROGForm::BitBtn28Click);
    connect(BitBtn13, &QPushButton::clicked, this, &TPROGForm::BitBtn13Click);
    // Starting a running QTimer restarts its interval, so continuous typing keeps pushing the next
    // toggle back instead of adding more timers.
    auto cyclerChanged = [this] { Timer2->start(); };
    auto scanChanged = [this] { Timer3->start(); };
    for (int number : {5, 6, 8, 9, 10, 11, 13, 14})
        connect(Edit[number], &QLineEdit::textChanged, this, cyclerChanged);
    for (int number : {1, 2, 3, 4}) {
        // The activated and clicked signals come from user actions only, so setting an index from
        // code does not mark the template as changed. The textChanged signal used for the edits
        // does fire on changes made by code.
        connect(ComboBox[number], &QComboBox::activated, this, cyclerChanged);
        connect(CheckBox[number], &QCheckBox::clicked, this, cyclerChanged);
        // A press on the unchecked button is a change of the control kind.
        connect(RadioButton[number], &QRadioButton::pressed, this, [this, number, cyclerChanged] {
            // The pressed signal arrives before the button's state changes, so isChecked still
            // tells the old choice. Pressing the button that is already selected therefore does
            // nothing.
            if (!RadioButton[number]->isChecked())
                cyclerChanged();
        });
        // One switch toggles two buttons and so runs the update twice. That does no harm, as the
        // captions are worked out afresh from the current state.
        connect(RadioButton[number], &QRadioButton::toggled, this,
                &TPROGForm::UpdateChargeDischargeCaptions);
    }
    for (int number : {15, 16, 17, 18, 19, 20, 3})
        connect(Edit[number], &QLineEdit::textChanged, this, scanChanged);
    for (int number : {5, 6}) {
        connect(RadioButton[number], &QRadioButton::pressed, this, [this, number, scanChanged] {
            if (!RadioButton[number]->isChecked())
                scanChanged();
        });
        connect(RadioButton[number], &QRadioButton::toggled, this,
                &TPROGForm::UpdateScanRateCaptions);
    }
    // The buttons of a pair pass the same limits and differ only in the sign of the step.
    connect(SpeedButton9, &QPushButton::clicked, this, [this] { stepField(Edit[20], 1, 2, 10); });
    connect(SpeedButton10, &QPushButton::clicked, this, [this] { stepField(Edit[20], -1, 2, 10); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { stepField(Edit[3], 1, 0, 32000); });
    connect(SpeedButton2, &QPushButton::clicked, this,
            [this] { stepField(Edit[3], -1, 0, 32000); });
}

// Entry 0 is the plain programmer, 1 the cycler and 2 the rate scan. Only the matching panel is
// shown, and Label45 is visible only for the plain programmer.
void TPROGForm::chooseTemplate(int entry)
{
    const QLineEdit *entries[] = {Edit101, Edit102, Edit103};
    for (int k = 0; k < 3; ++k)
        paintBase(const_cast<QLineEdit *>(entries[k]), k == entry ? SkyBlue : QColor(Qt::white));
    Panel1->setHidden(entry != 1);
    Panel4->setHidden(entry != 2);
    Label45->setHidden(entry != 0);
    // Widens the window for a template but never narrows it: a form 1000 wide becomes 1280, one
    // 1600 wide stays as it is, and going back to entry 0 keeps the current width.
    if (entry != 0 && width() < 1280)
        resize(1280, height());
    FormResize();
}

void TPROGForm::Edit101Click()
{
    chooseTemplate(0);
}

void TPROGForm::Edit102Click()
{
    chooseTemplate(1);
}

void TPROGForm::Edit103Click()
{
    chooseTemplate(2);
}

// Hides the cycler without clearing it, so its fields still hold their values when the panel is
// opened again.
void TPROGForm::BitBtn11Click()
{
    Panel1->hide();
    Label45->show();
    FormResize();
}

void TPROGForm::BitBtn12Click()
{
    Panel4->hide();
    Label45->show();
    FormResize();
}

// Alternates the look of the create button while there are edits not yet turned into steps;
// BitBtn7Click ends this by stopping the timer.
void TPROGForm::Timer2Timer()
{
    toggleApplyLook(BitBtn7);
}

void TPROGForm::Timer3Timer()
{
    toggleApplyLook(BitBtn8);
}

// Derives the labels of both frames from the radio buttons. With current control the value is in
// mA and end item 1 becomes mV; with potential control the two are swapped. Only the item's text
// changes, so the selected index survives.
void TPROGForm::UpdateChargeDischargeCaptions()
{
    for (int frame = 0; frame < 2; ++frame) {
        const bool current = RadioButton[2 + 2 * frame]->isChecked();
        m_units[frameKey(frame, ValueCaption)]->setText(current ? u"Ток"_s : u"Потенциал"_s);
        m_units[frameKey(frame, ValueUnit)]->setText(current ? u"мА"_s : u"мВ"_s);
        ComboBox[2 + 2 * frame]->setItemText(1, current ? u"мВ"_s : u"мА"_s);
    }
}

// Rates and limits share the controlled quantity: under potential control the rates read mV per
// second and the limits mV, under current control mA per second and mA.
void TPROGForm::UpdateScanRateCaptions()
{
    const bool current = RadioButton[6]->isChecked();
    for (int key : {FirstRateUnit, LastRateUnit})
        m_units[key]->setText(current ? u"мА/c."_s : u"мВ/c."_s);
    for (int key : {StartUnit, MaximumUnit, MinimumUnit})
        m_units[key]->setText(current ? u"мА"_s : u"мВ"_s);
}

// Parses a field with the regional decimal separator. Text that cannot be converted raises
// ConversionError, which the create handlers catch, and at() throws for an unregistered number
// instead of adding a null entry to the map.
double TPROGForm::templateValue(int edit) const
{
    return common::TypedStrToFloat(Edit.at(edit)->text().toStdString(), regionalDecimalSeparator());
}

// Writes the value back after a check. An uncorrected value is painted white, which also clears
// red or orange left by an earlier run. Changing the text emits textChanged and so starts the
// template's timer for connected fields.
void TPROGForm::showTemplateValue(int edit, double value, bool corrected)
{
    Edit.at(edit)->setText(fromUtf8(common::FloatToText(value, regionalDecimalSeparator())));
    paintBase(Edit.at(edit), corrected ? Red : QColor(Qt::white));
}

// Makes the step current in the table, in Edit28 and in the job state, then loads its fields into
// the editor and stores them. StoreAppliedMode takes no arguments, so it has to come last, once
// the step, the technique and the fields are all in place.
void TPROGForm::storeGeneratedStep(int step, const techniques::EditorFields &fields)
{
    TWorkForm &editor = *m_editor;
    StringGrid2->selectRow(step);
    Edit28->setText(QString::number(step));
    const auto kind = static_cast<std::uint8_t>(fields.kind);
    // The edited step, its kind and the selected kind change in one update, so they are set
    // together.
    m_core.Jobs.update([step, kind](techniques::JobState &job) {
        job.EditedStep = static_cast<std::uint8_t>(step);
        job.StepModeKinds[step] = kind;
        job.SelectedModeKind = kind;
    });
    editor.showProgrammerStepCaption(step);
    editor.setSelectedModeKind(fields.kind);
    // Choosing the technique sets up its panel and range lists; the fields then go in whole.
    editor.SelectMode(fromUtf8(techniques::modeKindCaption(fields.kind)));
    editor.showFields(fields);
    editor.StoreAppliedMode();
}

// Works in two phases. Everything is read and parsed first, so a bad entry leaves the existing
// program untouched; only then is the programmer reset and the two steps built.
void TPROGForm::BitBtn7Click()
{
    bool whole = false;
    // Read before the reset and written back after it, so the user's cycle count is kept. An empty
    // field, "2,5" or a number too large for int leaves whole false and ends the handler.
    const int cycles = Edit1->text().trimmed().toInt(&whole);
    if (!whole) {
        showMessage(u"«"_s + Edit1->text() + u"» не является целым числом"_s);
        return;
    }
    std::array<techniques::CyclerFrame, 2> frames;
    try {
        for (int f = 0; f < 2; ++f) {
            const int base = 5 + 5 * f;
            techniques::CyclerFrame &frame = frames[static_cast<std::size_t>(f)];
            frame.galvanostatic = RadioButton[2 + 2 * f]->isChecked();
            frame.value = templateValue(base);
            frame.condition = ComboBox[1 + 2 * f]->currentIndex();
            frame.endValue = templateValue(base + 1);
            frame.endQuantity = ComboBox[2 + 2 * f]->currentIndex();
            frame.timeLimit = templateValue(base + 2);
            frame.ocpBefore = CheckBox[1 + 2 * f]->isChecked();
            // The times are parsed even when their boxes are clear, so unreadable text in an
            // unused time field also stops the creation.
            frame.ocpBeforeTime = templateValue(base + 3);
            frame.ocpAfter = CheckBox[2 + 2 * f]->isChecked();
            frame.ocpAfterTime = templateValue(base + 4);
        }
    } catch (const common::ConversionError &error) {
        showMessage(fromUtf8(error.what()));
        return;
    }
    ResetProgrammer();
    // Collected after the reset, so the template defaults are laid over the cleared programmer and
    // not over the previous step.
    techniques::EditorFields fields = m_editor->collectFields();
    techniques::SetTemplateDefaults(fields);
    Edit1->setText(QString::number(cycles));
    for (int f = 0; f < 2; ++f) {
        techniques::CyclerFrame &frame = frames[static_cast<std::size_t>(f)];
        const techniques::CyclerCorrections fix =
                techniques::checkCyclerFrame(frame, m_core.Config);
        const int base = 5 + 5 * f;
        showTemplateValue(base, frame.value, fix.value);
        showTemplateValue(base + 2, frame.timeLimit, fix.timeLimit);
        // Fields that play no part in the step keep the text the user typed: the times only count
        // when ticked, and the end value is rewritten only for item 1, not for a limit in
        // coulombs.
        if (frame.ocpBefore)
            showTemplateValue(base + 3, frame.ocpBeforeTime, fix.ocpBeforeTime);
        if (frame.ocpAfter)
            showTemplateValue(base + 4, frame.ocpAfterTime, fix.ocpAfterTime);
        if (frame.endQuantity == 1)
            showTemplateValue(base + 1, frame.endValue, fix.endValue);
    }
    for (int step = 1; step <= 2; ++step) {
        const techniques::GeneratedStep generated =
                techniques::cyclerStep(frames[static_cast<std::size_t>(step - 1)], step, fields,
                        m_core.Config, regionalDecimalSeparator());
        if (!generated.rangeMessage.empty())
            showMessage(fromUtf8(generated.rangeMessage));
        storeGeneratedStep(step, generated.fields);
        // The second step starts from what the editor holds after the first one was stored, so it
        // carries on from those settings.
        fields = m_editor->collectFields();
    }
    // Clears orange from an earlier run before the new warnings are painted. Edits 5 and 10 need
    // no such step, because showTemplateValue has just repainted them.
    paintBase(ComboBox[1], Qt::white);
    paintBase(ComboBox[3], Qt::white);
    const techniques::CyclerWarnings warnings = techniques::cyclerWarnings(frames[0], frames[1]);
    // Warnings only colour the fields and add a message; both steps are already stored by now.
    // Orange goes on after the check, so it replaces red on the same field.
    if (warnings.sameSign) {
        paintBase(Edit[5], Orange);
        paintBase(Edit[10], Orange);
        appendMessage(u"Внимание! Возможна ошибка. Выходные значения токов прямого и обратного "
                      u"хода одного знака или одно из них равно нулю"_s);
    }
    if (warnings.sameDirection) {
        paintBase(ComboBox[1], Orange);
        paintBase(ComboBox[3], Orange);
        appendMessage(u"Внимание! Возможна ошибка. Критерии завершения прямого и обратного хода "
                      u"направлены в одну сторону"_s);
    }
    StatusBar1->setPanelText(0,
            u"Создан режим циклического заряда-разряда, проверьте параметры "
            u"программы и нажмите \"применить\""_s);
    // Marks a single end condition even when the pair as a whole raised no warning.
    if (warnings.forwardCondition)
        paintBase(ComboBox[1], Orange);
    if (warnings.reverseCondition)
        paintBase(ComboBox[3], Orange);
    // Has to come after the values are shown, since writing a corrected value starts Timer2 again
    // through textChanged. Stopping it earlier would leave the button toggling right after the
    // steps were created.
    Timer2->stop();
    setApplyLook(BitBtn7, Qt::black, false);
}

// Follows the same order as BitBtn7Click: parse everything, and only then reset, check, show back
// and store. The number of steps comes from the length of the generated list.
void TPROGForm::BitBtn8Click()
{
    techniques::ScanRateInput input;
    try {
        input.current = RadioButton[6]->isChecked();
        input.firstRate = templateValue(15);
        input.lastRate = templateValue(16);
        input.start = templateValue(17);
        input.maximum = templateValue(18);
        input.minimum = templateValue(19);
        input.rates = common::CleanStrToInt(Edit[20]->text().toStdString());
        input.idleCycles = common::CleanStrToInt(Edit[3]->text().toStdString());
    } catch (const common::ConversionError &error) {
        showMessage(fromUtf8(error.what()));
        return;
    }
    ResetProgrammer();
    techniques::EditorFields fields = m_editor->collectFields();
    techniques::SetTemplateDefaults(fields);
    // Each scan rate is a step of its own, so the programmer's count is set to 1 here and not
    // taken from the user as in the cycler.
    Edit1->setText(u"1"_s);
    Edit2->setText(u"0"_s);
    const techniques::ScanRateCorrections fix = techniques::checkScanRate(input, m_core.Config);
    Edit[3]->setText(QString::number(input.idleCycles));
    paintBase(Edit[3], fix.idleCycles ? Red : QColor(Qt::white));
    Edit[20]->setText(QString::number(input.rates));
    paintBase(Edit[20], fix.rates ? Red : QColor(Qt::white));
    showTemplateValue(15, input.firstRate, fix.firstRate);
    showTemplateValue(16, input.lastRate, fix.lastRate);
    showTemplateValue(17, input.start, fix.start);
    showTemplateValue(18, input.maximum, fix.maximum);
    showTemplateValue(19, input.minimum, fix.minimum);
    if (!fix.rangeMessage.empty())
        showMessage(fromUtf8(fix.rangeMessage));
    // All steps are generated from a single set of fields before the first is stored, so storing
    // one does not influence the next, unlike in the cycler.
    const std::vector<techniques::GeneratedStep> steps =
            techniques::scanRateSteps(input, fields, m_core.Config, regionalDecimalSeparator());
    int step = 0;
    for (const techniques::GeneratedStep &generated : steps) {
        if (!generated.rangeMessage.empty())
            showMessage(fromUtf8(generated.rangeMessage));
        // Programmer steps are numbered from 1, so the counter is raised before use and the first
        // list element becomes step 1.
        storeGeneratedStep(++step, generated.fields);
    }
    StatusBar1->setPanelText(0,
            u"Создан режим ЦВА сканирования скоростей развертки, проверьте "
            u"параметры программы и нажмите \"применить\""_s);
    // Comes last for the same reason as in BitBtn7Click: the values written back above may have
    // started the timer.
    Timer3->stop();
    setApplyLook(BitBtn8, Qt::black, false);
}

// Replaces the contents of the message window, so earlier warnings disappear when the description
// is opened.
void TPROGForm::BitBtn28Click()
{
    clearMessageWindow();
    for (const QString &line : cyclerHelp())
        appendMessage(line);
}

void TPROGForm::BitBtn13Click()
{
    clearMessageWindow();
    for (const QString &line : scanRateHelp())
        appendMessage(line);
}

} // namespace ovalis::ui
