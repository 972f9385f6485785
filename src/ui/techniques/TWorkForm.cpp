/*
 * Builds the technique editor's window from fixed pixel positions and gives its fields their
 * starting values. The constructor runs the build methods first, because they assign the widget
 * pointers that setInitialValues() and the later steps use; handlers are connected once the values
 * are in. Small helpers place a widget, set its text and return it, and the build methods keep the
 * result in a member or leave it to its parent. The technique panels share one rectangle and start
 * hidden, while the two settings panels are folded to their heading row and the chart to nothing
 * before LayoutEditorPanels() is called.
 */
#include "ui/techniques/TWorkForm.h"

#include "core/techniques/EditorUnits.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/StatusBar.h"

#include <QFontMetrics>
#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    constexpr int WindowWidth = 672;
    constexpr int PanelWidth = 456;
    constexpr int RowHeight = 21;

    // Positions are relative to `parent`, so controls keep their place inside a panel when the
    // panel itself is moved. The default height is one row, which lets most callers give just a
    // position and a width.
    template <typename T>
    T *placed(QWidget *parent, const QString &name, int x, int y, int w, int h = RowHeight)
    {
        T *widget = namedChild<T>(parent, name);
        widget->setGeometry(x, y, w, h);
        return widget;
    }

    // The label gets no object name, so it cannot be looked up by name later. Text that has to
    // change while the window is open belongs in namedLabel() or in a label whose pointer is kept,
    // as title() allows.
    QLabel *caption(QWidget *parent, const QString &text, int x, int y, int w)
    {
        auto *label = new QLabel(text, parent);
        label->setGeometry(x, y, w, RowHeight);
        return label;
    }

    QLabel *namedLabel(
            QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
    {
        QLabel *label = placed<QLabel>(parent, name, x, y, w);
        label->setText(text);
        return label;
    }

    QFrame *panel(QWidget *parent, const QString &name, int x, int y, int w, int h)
    {
        QFrame *frame = placed<QFrame>(parent, name, x, y, w, h);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setAutoFillBackground(true);
        return frame;
    }

    QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y,
            int w, int h = RowHeight + 2)
    {
        QPushButton *b = placed<QPushButton>(parent, name, x, y, w, h);
        b->setText(text);
        // Without a focus policy a click leaves the keyboard focus in the field being typed in, so
        // pressing a button does not by itself end the editing there.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    }

    QCheckBox *checkBox(
            QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
    {
        QCheckBox *box = placed<QCheckBox>(parent, name, x, y, w);
        box->setText(text);
        return box;
    }

    QComboBox *list(
            QWidget *parent, const QString &name, const QStringList &items, int x, int y, int w)
    {
        QComboBox *combo = placed<QComboBox>(parent, name, x, y, w);
        combo->addItems(items);
        return combo;
    }

    // Items keep the order of the unit array, so a list's current index is also the index of the
    // chosen unit. The caption is passed with its length, which means it need not end in a null
    // character.
    template <std::size_t N> QStringList unitItems(const std::array<techniques::EditorUnit, N> &u)
    {
        QStringList items;
        for (const techniques::EditorUnit &unit : u)
            items.append(QString::fromUtf8(
                    unit.caption.data(), static_cast<qsizetype>(unit.caption.size())));
        return items;
    }

    // Lists filled from here are addressed by position: 0 is absolute, 1 is relative to the
    // open-circuit potential and 2 is relative to the last value. Reordering the texts would
    // change what referencePair() selects with its index 2.
    const QStringList ReferenceItems{u"Абсолютно"_s, u"Отн. Е Р.Ц."_s, u"Отн.последнего"_s};
    const QStringList ComparisonItems{u">"_s, u"<"_s};
    const QString RelativeHint = u"Потенциал будет задаваться не абсолютно, а относительно "
                                 u"измеренного потенциала разомкнутой цепи (значение потенциала РЦ "
                                 u"будет добавляться к введеному значению потенциала)."_s;
    const QString DescriptionHint =
            u"Нажмите на эту кнопку, чтобы получить краткое описание режима"_s;

    /// A referenced set value's row end: its "Отн. Е РЦ" box and, on the same spot, its list.
    void referencePair(QWidget *parent, QCheckBox *&box, const QString &boxName, QComboBox *&combo,
            const QString &comboName, int y)
    {
        // The box spans x 330 to 450 and the list 320 to 450, so they overlap and whoever shows
        // one has to hide the other. Both pointers are passed by reference because the caller's
        // members are assigned here.
        box = checkBox(parent, boxName, u"Отн. Е РЦ"_s, 330, y, 120);
        box->setToolTip(RelativeHint);
        // Wide enough for "Отн.последнего" beside its arrow.
        combo = list(parent, comboName, ReferenceItems, 320, y, 130);
        // The list would otherwise stay on its first entry, the absolute one; it starts on
        // "Отн.последнего" instead.
        combo->setCurrentIndex(2);
    }

    /// A count field's up and down arrows, to the right of the field.
    void spinPair(QWidget *parent, std::array<QPushButton *, 13> &buttons, int up, int x, int y)
    {
        // The array index equals the number in the button's name, so slot 0 stays unused here.
        // Callers pass the odd numbers 1 to 11, and the last pair fills slots 11 and 12 of the 13.
        // The upper button is 21 / 2 + 1 = 11 pixels high and the lower one starts 10 pixels down,
        // so the pair ends at 21, level with its field.
        buttons[static_cast<std::size_t>(up)] =
                button(parent, u"SpeedButton%1"_s.arg(up), u"▲"_s, x, y, 18, RowHeight / 2 + 1);
        buttons[static_cast<std::size_t>(up + 1)] = button(parent, u"SpeedButton%1"_s.arg(up + 1),
                u"▼"_s, x, y + RowHeight / 2, 18, RowHeight / 2 + 1);
    }

    // The title ends at x 348, clear of the description button that starts at 368 on the same
    // line. The label is returned so that a caller can name it and change its text, as is done for
    // the cyclic and chrono panels.
    QLabel *title(QWidget *parent, const QString &text)
    {
        QLabel *label = caption(parent, text, 8, 2, 340);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    }

} // namespace

TWorkForm::TWorkForm(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : ProgramWindow(u"WorkForm"_s, u"Редактор единичных режимов"_s, parent),
      m_core(core),
      m_shell(shell)
{
    setDesignedSize(QSize(WindowWidth, height()));
    buildHeaderAndList();
    buildTechniquePanels();
    buildDeviceSettings();
    buildStartFinish();
    buildChartAndFooter();
    // Values are filled in after the last build method, since the search for empty fields covers
    // the whole window, and before the handlers are connected, so that these changes do not reach
    // them.
    setInitialValues();
    for (const auto &[edit, member] : textBindings())
        m_typedFields.watch(edit);
    connectHandlers();
    connectHelpHandlers();
    // The panels were built at full height with their rows in place. Fixing the height at 32 clips
    // what lies below, while the heading buttons, which end at 4 + 23 = 27, stay in view.
    // Unfolding a panel is thus a matter of its height and not of showing single controls.
    Panel3->setFixedHeight(32);
    Panel4->setFixedHeight(32);
    Chart1->setFixedHeight(0);
    // These panels lie on the same spot, so the window opens with none of them shown.
    for (QFrame *p : {Panel5, Panel6, Panel7, Panel8, Panel9, Panel10, Panel19})
        p->hide();
    LayoutEditorPanels();
}

// Zeros go in first and the listed values then overwrite some of them. Fractions are put together
// with the regional decimal mark, so Edit14 starts as "0,1" where the mark is a comma and as "0.1"
// where it is a point.
void TWorkForm::setInitialValues()
{
    const QChar mark = QChar::fromLatin1(regionalDecimalSeparator());
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        if (!edit->isReadOnly() && edit->text().isEmpty())
            edit->setText(u"0"_s);
    const std::pair<QLineEdit *, QString> values[] = {{Edit1, u"10"_s}, {Edit7, u"1"_s},
            {Edit25, u"10"_s}, {Edit26, u"1"_s}, {Edit12, u"1"_s}, {Edit13, u"-1"_s},
            {Edit14, u"0"_s + mark + u"1"_s}, {Edit27, u"1"_s}, {Edit16, u"1"_s}, {Edit17, u"-1"_s},
            {Edit18, u"0"_s + mark + u"1"_s}, {Edit19, u"1"_s}, {Edit21, u"100000"_s},
            {Edit22, u"1"_s}, {Edit23, u"10"_s}, {Edit24, u"0"_s + mark + u"01"_s},
            {Edit34, u"1"_s}, {Edit35, u"1"_s}};
    for (const auto &[edit, value] : values)
        edit->setText(value);
    // Both frequency lists start on the entry at index 2 of FrequencyUnits, beside the starting
    // values 100000 and 1. They are set together so that the two ends of the range open in the
    // same unit.
    ComboBox6->setCurrentIndex(2);
    ComboBox10->setCurrentIndex(2);
    CheckBox20->setChecked(true);
}

void TWorkForm::buildHeaderAndList()
{
    Panel1 = panel(this, u"Panel1"_s, 0, 0, WindowWidth, 57);
    caption(Panel1, u"Сейчас редактируется:"_s, 8, 6, 150);
    Label37 = namedLabel(Panel1, u"Label37"_s, u"Единичный режим"_s, 160, 6, 220);
    caption(Panel1, u"Выбран режим:"_s, 8, 30, 150);
    Label44 = namedLabel(Panel1, u"Label44"_s, u"Не выбран"_s, 160, 30, 220);
    CheckBox19 = checkBox(Panel1, u"CheckBox19"_s, u"Включить проверку E РЦ"_s, 336, 6, 200);
    // The frame is drawn around CheckBox19 as a highlight: it starts 4 pixels to the left and 3
    // above. It does not fill its background, and it lets mouse events through, so the box under
    // it can still be seen and clicked.
    Shape6 = panel(Panel1, u"Shape6"_s, 332, 3, 204, RowHeight + 6);
    Shape6->setAutoFillBackground(false);
    Shape6->setStyleSheet(u"border: 2px solid rgb(0, 255, 0);"_s);
    Shape6->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape6->hide();
    caption(Panel1, u"E РЦ:"_s, 336, 30, 40);
    Label109 = namedLabel(Panel1, u"Label109"_s, u"не измерял"_s, 378, 30, 160);
    Label111 = namedLabel(Panel1, u"Label111"_s, u"Активный канал"_s, 548, 6, 120);
    Label112 = namedLabel(Panel1, u"Label112"_s, u"1"_s, 600, 30, 40);

    ListBox1 = placed<QListWidget>(this, u"ListBox1"_s, 8, 64, 193, 170);
    // Each entry pairs the address of a member pointer with the field's name and text, so the loop
    // can create the fields and assign the members in one pass. The order of the entries is the
    // order on the screen.
    const std::pair<QLineEdit **, std::pair<const char16_t *, const char16_t *>> entries[] = {
            {&Edit101, {u"Edit101", u"Стационарные"}}, {&Edit102, {u"Edit102", u"Ступенчатые"}},
            {&Edit103, {u"Edit103", u"Линейная развертка"}},
            {&Edit104, {u"Edit104", u"Циклическая развертка"}},
            {&Edit105, {u"Edit105", u"Произвольный хроно"}},
            {&Edit106, {u"Edit106", u"Импульсная развертка"}},
            {&Edit107, {u"Edit107", u"Импульсный произвольный"}},
            {&Edit108, {u"Edit108", u"Импеданс"}},
            {&Edit38, {u"Edit38", u"Цикл. развертка многоцикловая"}},
            {&Edit39, {u"Edit39", u"Аналитические импульсные ВА"}}};
    // Ten entries of 15 pixels at a step of 16 run from 66 to 225, inside the list box behind
    // them, which spans 64 to 234. One more entry would reach 241 and need a taller box.
    int top = 66;
    for (const auto &[member, texts] : entries) {
        QLineEdit *entry =
                placed<QLineEdit>(this, QString::fromUtf16(texts.first), 10, top, 189, 15);
        entry->setText(QString::fromUtf16(texts.second));
        entry->setReadOnly(true);
        entry->setFrame(false);
        entry->setCursor(Qt::PointingHandCursor);
        entry->setAutoFillBackground(true);
        // A long technique name is drawn smaller rather than cut.
        QFont font = entry->font();
        // The font shrinks by half a point until the text fits in 189 - 6 = 183 pixels or the size
        // is no longer above 6. A font sized in pixels reports a point size of -1, so the loop
        // leaves it as it is.
        while (QFontMetrics(font).horizontalAdvance(entry->text()) > entry->width() - 6
                && font.pointSizeF() > 6.0)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        entry->setFont(font);
        // Setting the text leaves the cursor at its end, and a name that is still too long would
        // be scrolled to show its tail. Moving the cursor back shows the beginning.
        entry->setCursorPosition(0);
        *member = entry;
        top += 16;
    }

    Panel11 = panel(this, u"Panel11"_s, 8, 250, 193, 130);
    QLabel *unitsTitle = caption(Panel11, u"Единицы измерения в редакторе"_s, 4, 2, 186);
    unitsTitle->setWordWrap(true);
    // The wrapped title gets two lines and ends at 2 + 32 = 34, exactly where the first unit row
    // begins.
    unitsTitle->setFixedHeight(32);
    const std::pair<const char16_t *, QComboBox **> units[] = {{u"Потенциал", &ComboBox27},
            {u"Ток", &ComboBox31}, {u"Время", &ComboBox32}, {u"Заряд", &ComboBox33}};
    const QStringList items[] = {unitItems(techniques::PotentialUnits),
            unitItems(techniques::CurrentUnits), unitItems(techniques::TimeUnits),
            unitItems(techniques::ChargeUnits)};
    const QString names[] = {u"ComboBox27"_s, u"ComboBox31"_s, u"ComboBox32"_s, u"ComboBox33"_s};
    // `units`, `items` and `names` are read with the same index, so their order has to match. The
    // rows start at 34, 57, 80 and 103, and the last one ends at 124 in a panel 130 pixels high.
    for (std::size_t i = 0; i < std::size(units); ++i) {
        const int y = 34 + static_cast<int>(i) * 23;
        caption(Panel11, QString::fromUtf16(units[i].first), 6, y, 80);
        *units[i].second = list(Panel11, names[i], items[i], 88, y, 96);
    }
    // The other unit lists stay on their first entry; charge starts on the one at index 2.
    ComboBox33->setCurrentIndex(2);

    // The prompt belongs to the window itself and not to a technique panel, so it can be seen
    // while those panels are hidden.
    Label73 = namedLabel(this, u"Label73"_s, u"<- Выберите рабочий режим"_s, 220, 120, 300);
}

// The panels are made first because the three builders called below use them as parents. They
// share one rectangle, from x 208 to 664, so showing one of them means hiding the others.
void TWorkForm::buildTechniquePanels()
{
    const int x = 208;
    const int y = techniques::TechniqueRegionTop;
    Panel5 = panel(this, u"Panel5"_s, x, y, PanelWidth, 205);
    Panel6 = panel(this, u"Panel6"_s, x, y, PanelWidth, 205);
    Panel7 = panel(this, u"Panel7"_s, x, y, PanelWidth, 205);
    Panel8 = panel(this, u"Panel8"_s, x, y, PanelWidth, 205);
    Panel9 = panel(this, u"Panel9"_s, x, y, PanelWidth, 205);
    Panel10 = panel(this, u"Panel10"_s, x, y, PanelWidth, 205);
    Panel19 = panel(this, u"Panel19"_s, x, y, PanelWidth, 205);
    buildStationaryStepsLinear();
    buildSweepTableImpedance();
    buildAnalyticalPanel();
    // The description buttons are assigned inside the builders, so this loop has to come after
    // them. The analytical panel has no such button and is absent from the list.
    for (QPushButton *b : {BitBtn25, BitBtn26, BitBtn27, BitBtn28, BitBtn29, BitBtn30})
        b->setToolTip(DescriptionHint);
}

// Fills three panels on a common grid: the caption at x 8, the field at 192, the unit at 278 and
// the reference choice from 320 on. Units that sit in members can be rewritten later, while the
// plain captions are fixed text.
void TWorkForm::buildStationaryStepsLinear()
{
    // Rows are 25 pixels apart, 4 more than a control's height. The first starts at 26, below the
    // title, and row 5 starts at 151 and ends at 172, inside the panel's 205.
    auto row = [](int n) { return 26 + n * 25; };
    auto descriptionButton = [](QFrame *p, const QString &name) {
        return button(p, name, u"Описание"_s, PanelWidth - 88, 2, 82);
    };

    title(Panel5, u"Параметры стационарного режима"_s);
    BitBtn26 = descriptionButton(Panel5, u"BitBtn26"_s);
    Label66 = namedLabel(Panel5, u"Label66"_s, u"Задаваемое значение"_s, 8, row(0), 184);
    Edit3 = placed<QLineEdit>(Panel5, u"Edit3"_s, 192, row(0), 84);
    Label67 = namedLabel(Panel5, u"Label67"_s, u"В"_s, 278, row(0), 48);
    referencePair(Panel5, CheckBox7, u"CheckBox7"_s, ComboBox101, u"ComboBox101"_s, row(0));
    caption(Panel5, u"Время работы"_s, 8, row(1), 184);
    Edit7 = placed<QLineEdit>(Panel5, u"Edit7"_s, 192, row(1), 84);
    Label70 = namedLabel(Panel5, u"Label70"_s, u"час."_s, 278, row(1), 48);

    title(Panel6, u"Параметры ступенчатого режима"_s);
    BitBtn27 = descriptionButton(Panel6, u"BitBtn27"_s);
    caption(Panel6, u"Стартовое значение"_s, 8, row(0), 184);
    Edit8 = placed<QLineEdit>(Panel6, u"Edit8"_s, 192, row(0), 84);
    Label46 = namedLabel(Panel6, u"Label46"_s, u"В"_s, 278, row(0), 48);
    referencePair(Panel6, CheckBox8, u"CheckBox8"_s, ComboBox12, u"ComboBox12"_s, row(0));
    caption(Panel6, u"Конечное значение"_s, 8, row(1), 184);
    Edit9 = placed<QLineEdit>(Panel6, u"Edit9"_s, 192, row(1), 84);
    Label47 = namedLabel(Panel6, u"Label47"_s, u"В"_s, 278, row(1), 48);
    referencePair(Panel6, CheckBox9, u"CheckBox9"_s, ComboBox13, u"ComboBox13"_s, row(1));
    caption(Panel6, u"Количество ступеней"_s, 8, row(2), 184);
    // Count fields are 72 pixels wide instead of 84, so they end at 264, where the arrows begin.
    Edit25 = placed<QLineEdit>(Panel6, u"Edit25"_s, 192, row(2), 72);
    spinPair(Panel6, SpeedButton, 1, 264, row(2));
    caption(Panel6, u"Время работы ступени"_s, 8, row(3), 184);
    Edit26 = placed<QLineEdit>(Panel6, u"Edit26"_s, 192, row(3), 84);
    Label49 = namedLabel(Panel6, u"Label49"_s, u"час."_s, 278, row(3), 48);
    caption(Panel6, u"Высота ступени"_s, 8, row(4), 184);
    // The step height is a label and not a field because it is shown to the user and not typed in.
    Label8 = namedLabel(Panel6, u"Label8"_s, u"0"_s, 192, row(4), 84);
    Label107 = namedLabel(Panel6, u"Label107"_s, u"В"_s, 278, row(4), 48);

    title(Panel7, u"Параметры линейной развертки"_s);
    BitBtn28 = descriptionButton(Panel7, u"BitBtn28"_s);
    caption(Panel7, u"Стартовое значение"_s, 8, row(0), 184);
    Edit10 = placed<QLineEdit>(Panel7, u"Edit10"_s, 192, row(0), 84);
    Label50 = namedLabel(Panel7, u"Label50"_s, u"В"_s, 278, row(0), 48);
    referencePair(Panel7, CheckBox10, u"CheckBox10"_s, ComboBox14, u"ComboBox14"_s, row(0));
    caption(Panel7, u"Конечное значение"_s, 8, row(1), 184);
    Edit11 = placed<QLineEdit>(Panel7, u"Edit11"_s, 192, row(1), 84);
    Label51 = namedLabel(Panel7, u"Label51"_s, u"В"_s, 278, row(1), 48);
    referencePair(Panel7, CheckBox11, u"CheckBox11"_s, ComboBox15, u"ComboBox15"_s, row(1));
    Label18 = namedLabel(Panel7, u"Label18"_s, u"Максимум потенциала"_s, 8, row(2), 184);
    Edit12 = placed<QLineEdit>(Panel7, u"Edit12"_s, 192, row(2), 84);
    Label52 = namedLabel(Panel7, u"Label52"_s, u"В"_s, 278, row(2), 48);
    referencePair(Panel7, CheckBox12, u"CheckBox12"_s, ComboBox16, u"ComboBox16"_s, row(2));
    Label19 = namedLabel(Panel7, u"Label19"_s, u"Минимум потенциала"_s, 8, row(3), 184);
    Edit13 = placed<QLineEdit>(Panel7, u"Edit13"_s, 192, row(3), 84);
    Label53 = namedLabel(Panel7, u"Label53"_s, u"В"_s, 278, row(3), 48);
    referencePair(Panel7, CheckBox13, u"CheckBox13"_s, ComboBox17, u"ComboBox17"_s, row(3));
    caption(Panel7, u"Скорость развертки"_s, 8, row(4), 184);
    Edit14 = placed<QLineEdit>(Panel7, u"Edit14"_s, 192, row(4), 84);
    Label69 = namedLabel(Panel7, u"Label69"_s, u"В/c"_s, 278, row(4), 48);
    // The pointers to these two buttons are not kept, so the object name is the handle left for
    // finding them again. A changed name would have to be changed wherever it is looked up.
    button(Panel7, u"BitBtn23"_s, u"↑"_s, 326, row(4), 22);
    button(Panel7, u"BitBtn24"_s, u"↓"_s, 350, row(4), 22);
    // Both labels start empty and take up the rest of the row beside the arrows, from x 376 to
    // 452.
    Label91 = namedLabel(Panel7, u"Label91"_s, QString(), 376, row(4), 50);
    Label92 = namedLabel(Panel7, u"Label92"_s, QString(), 426, row(4), 26);
    caption(Panel7, u"Пройти конечное значение"_s, 8, row(5), 184);
    Edit27 = placed<QLineEdit>(Panel7, u"Edit27"_s, 192, row(5), 72);
    spinPair(Panel7, SpeedButton, 3, 264, row(5));
    caption(Panel7, u"раз"_s, 286, row(5), 40);
}

// Fills the cyclic, chrono and impedance panels. The cyclic one follows the row grid of the linear
// sweep, the chrono one is a table with its tools in a column at x 262, and the impedance one uses
// a tighter grid of its own.
void TWorkForm::buildSweepTableImpedance()
{
    auto row = [](int n) { return 26 + n * 25; };
    auto descriptionButton = [](QFrame *p, const QString &name) {
        return button(p, name, u"Описание"_s, PanelWidth - 88, 2, 82);
    };

    CyclicTitle = title(Panel8, u"Параметры циклической развертки"_s);
    // title() gives no object name, so it is set here, with the pointer kept as well for a text
    // that can change.
    CyclicTitle->setObjectName(u"CyclicTitle"_s);
    BitBtn25 = descriptionButton(Panel8, u"BitBtn25"_s);
    caption(Panel8, u"Стартовое значение"_s, 8, row(0), 184);
    Edit15 = placed<QLineEdit>(Panel8, u"Edit15"_s, 192, row(0), 84);
    Label54 = namedLabel(Panel8, u"Label54"_s, u"В"_s, 278, row(0), 48);
    referencePair(Panel8, CheckBox16, u"CheckBox16"_s, ComboBox18, u"ComboBox18"_s, row(0));
    Label24 = namedLabel(Panel8, u"Label24"_s, u"Максимум потенциала"_s, 8, row(1), 184);
    Edit16 = placed<QLineEdit>(Panel8, u"Edit16"_s, 192, row(1), 84);
    Label55 = namedLabel(Panel8, u"Label55"_s, u"В"_s, 278, row(1), 48);
    referencePair(Panel8, CheckBox17, u"CheckBox17"_s, ComboBox19, u"ComboBox19"_s, row(1));
    Label25 = namedLabel(Panel8, u"Label25"_s, u"Минимум потенциала"_s, 8, row(2), 184);
    Edit17 = placed<QLineEdit>(Panel8, u"Edit17"_s, 192, row(2), 84);
    Label56 = namedLabel(Panel8, u"Label56"_s, u"В"_s, 278, row(2), 48);
    referencePair(Panel8, CheckBox18, u"CheckBox18"_s, ComboBox20, u"ComboBox20"_s, row(2));
    caption(Panel8, u"Скорость развертки"_s, 8, row(3), 184);
    Edit18 = placed<QLineEdit>(Panel8, u"Edit18"_s, 192, row(3), 84);
    Label57 = namedLabel(Panel8, u"Label57"_s, u"В/c"_s, 278, row(3), 48);
    button(Panel8, u"BitBtn21"_s, u"↑"_s, 326, row(3), 22);
    button(Panel8, u"BitBtn22"_s, u"↓"_s, 350, row(3), 22);
    Label88 = namedLabel(Panel8, u"Label88"_s, QString(), 376, row(3), 50);
    Label89 = namedLabel(Panel8, u"Label89"_s, QString(), 426, row(3), 26);
    Label26 = namedLabel(Panel8, u"Label26"_s, u"Количество циклов"_s, 8, row(4), 184);
    // The captions of the two count rows need up to 190 pixels, so the fields start at 198 instead
    // of 192. At a width of 66 they still end at 264, which keeps the arrows in line with those of
    // the other panels.
    Edit19 = placed<QLineEdit>(Panel8, u"Edit19"_s, 198, row(4), 66);
    spinPair(Panel8, SpeedButton, 5, 264, row(4));
    Label71 = namedLabel(Panel8, u"Label71"_s, u"Количество холостых циклов"_s, 8, row(5), 190);
    Edit33 = placed<QLineEdit>(Panel8, u"Edit33"_s, 198, row(5), 66);
    spinPair(Panel8, SpeedButton, 7, 264, row(5));
    // This panel lies over the cycle-count row, which starts at y 126 as well, and offers a button
    // in its place. It has to stay hidden while the count is entered directly.
    Panel12 = panel(Panel8, u"Panel12"_s, 24, row(4), 300, 30);
    BitBtn33 = button(Panel12, u"BitBtn33"_s, u"Задать количество"_s, 4, 3, 160);
    Panel12->hide();

    ChronoTitle = title(Panel9, u"Параметры произвольного хроно-режима"_s);
    ChronoTitle->setObjectName(u"ChronoTitle"_s);
    BitBtn30 = descriptionButton(Panel9, u"BitBtn30"_s);
    StringGrid1 = placed<QTableWidget>(Panel9, u"StringGrid1"_s, 8, 26, 248, 169);
    StringGrid1->setColumnCount(2);
    // Row 0 for the headings plus data rows 1 to 30. The number is written out, so it has to
    // change along with ChronoTableRows: items set for rows outside the grid would not appear.
    StringGrid1->setRowCount(31);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->verticalHeader()->setMinimumWidth(24);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont gridFont = StringGrid1->font();
    gridFont.setPointSizeF(gridFont.pointSizeF() - 1);
    StringGrid1->setFont(gridFont);
    StringGrid1->setColumnWidth(0, 96);
    StringGrid1->setColumnWidth(1, 116);
    // The empty first label stands beside the heading row. Without it the numbers would shift by
    // one and row 1 would be labelled 2.
    QStringList rowNumbers{QString()};
    for (int r = 1; r <= techniques::ChronoTableRows; ++r)
        rowNumbers.append(QString::number(r));
    StringGrid1->setVerticalHeaderLabels(rowNumbers);
    // Row 0 holds the headings, as in a grid with a fixed first row.
    for (int c = 0; c < 2; ++c) {
        auto *heading = new QTableWidgetItem(c == 0 ? u"Потенциал, мВ"_s : u"Длительность, мкс"_s);
        // With no flag but ItemIsEnabled the heading cells can be neither edited nor selected,
        // although they are ordinary cells of the table.
        heading->setFlags(Qt::ItemIsEnabled);
        heading->setBackground(palette().color(QPalette::Button));
        StringGrid1->setItem(0, c, heading);
    }
    // Data cells get an item with "0" from the start, so reading item() for rows 1 to
    // ChronoTableRows gives a pointer to a cell with a number in it.
    for (int r = 1; r <= techniques::ChronoTableRows; ++r)
        for (int c = 0; c < 2; ++c)
            StringGrid1->setItem(r, c, new QTableWidgetItem(u"0"_s));
    caption(Panel9, u"Единица времени"_s, 262, 26, 116);
    ComboBox11 = list(Panel9, u"ComboBox11"_s, {u"c."_s, u"мc."_s}, 380, 26, 70);
    caption(Panel9, u"Минимум:"_s, 262, 50, 66);
    Label76 = namedLabel(Panel9, u"Label76"_s, QString(), 330, 50, 120);
    BitBtn35 = button(Panel9, u"BitBtn35"_s, u"Очистить таблицу"_s, 262, 74, 188);
    BitBtn36 = button(Panel9, u"BitBtn36"_s, u"Задать длительности:"_s, 262, 100, 146);
    Edit37 = placed<QLineEdit>(Panel9, u"Edit37"_s, 410, 100, 40);
    // Set here and not in setInitialValues(), whose zero fill passes over fields that already have
    // text; the same holds for Edit36 below.
    Edit37->setText(u"10"_s);
    caption(Panel9, u"строкам с 1 по"_s, 262, 124, 96);
    Edit36 = placed<QLineEdit>(Panel9, u"Edit36"_s, 358, 124, 50);
    Edit36->setText(u"1"_s);
    spinPair(Panel9, SpeedButton, 11, 410, 124);
    referencePair(Panel9, CheckBox14, u"CheckBox14"_s, ComboBox21, u"ComboBox21"_s, 150);
    // referencePair() places the pair at x 330 and 320 for the panels with a unit column. Here
    // both move to the left edge of the tools column, where they still share one spot.
    CheckBox14->move(262, 150);
    ComboBox21->move(262, 150);
    BitBtn12 = button(Panel9, u"BitBtn12"_s, u"⇕"_s, 380, 176, 30);
    BitBtn11 = button(Panel9, u"BitBtn11"_s, u"⇑"_s, 414, 176, 30);
    BitBtn32 = button(Panel9, u"BitBtn32"_s, u"Задать количество"_s, 262, 176, 114);
    // The button fills the space to the left of BitBtn12 and BitBtn11, from x 262 to 376, and is
    // hidden until it is needed.
    BitBtn32->hide();

    title(Panel10, u"Параметры импеданса"_s);
    BitBtn29 = descriptionButton(Panel10, u"BitBtn29"_s);
    const QStringList frequencyUnits = unitItems(techniques::FrequencyUnits);
    // Seven rows go in this panel at a step of 23 pixels: row 6 starts at 24 + 138 = 162 and ends
    // at 183.
    auto impedanceRow = [](int n) { return 24 + n * 23; };
    caption(Panel10, u"Постояннотоковое значение"_s, 8, impedanceRow(0), 184);
    Edit20 = placed<QLineEdit>(Panel10, u"Edit20"_s, 192, impedanceRow(0), 84);
    Label58 = namedLabel(Panel10, u"Label58"_s, u"В"_s, 278, impedanceRow(0), 48);
    referencePair(
            Panel10, CheckBox15, u"CheckBox15"_s, ComboBox22, u"ComboBox22"_s, impedanceRow(0));
    caption(Panel10, u"Стартовая частота"_s, 8, impedanceRow(1), 184);
    Edit21 = placed<QLineEdit>(Panel10, u"Edit21"_s, 192, impedanceRow(1), 84);
    ComboBox6 = list(Panel10, u"ComboBox6"_s, frequencyUnits, 278, impedanceRow(1), 60);
    caption(Panel10, u"Конечная частота"_s, 8, impedanceRow(2), 184);
    Edit22 = placed<QLineEdit>(Panel10, u"Edit22"_s, 192, impedanceRow(2), 84);
    ComboBox10 = list(Panel10, u"ComboBox10"_s, frequencyUnits, 278, impedanceRow(2), 60);
    caption(Panel10, u"Кол-во частот"_s, 8, impedanceRow(3), 184);
    Edit23 = placed<QLineEdit>(Panel10, u"Edit23"_s, 192, impedanceRow(3), 72);
    spinPair(Panel10, SpeedButton, 9, 264, impedanceRow(3));
    caption(Panel10, u"Амплитуда"_s, 8, impedanceRow(4), 184);
    Edit24 = placed<QLineEdit>(Panel10, u"Edit24"_s, 192, impedanceRow(4), 84);
    Label59 = namedLabel(Panel10, u"Label59"_s, u"В"_s, 278, impedanceRow(4), 48);
    CheckBox20 = checkBox(Panel10, u"CheckBox20"_s, u"Отключить ячейку после завершения"_s, 8,
            impedanceRow(5), 260);
    CheckBox20->setToolTip(u"Внимание! Ячейка НЕ будет отключена по завершению эксперимента."_s);
    CheckBox21 = checkBox(Panel10, u"CheckBox21"_s, u"+Обратный ход"_s, 280, impedanceRow(5), 150);
    RadioButton1 = placed<QRadioButton>(Panel10, u"RadioButton1"_s, 8, impedanceRow(6), 150);
    RadioButton1->setText(u"Быстродействие"_s);
    RadioButton2 = placed<QRadioButton>(Panel10, u"RadioButton2"_s, 170, impedanceRow(6), 150);
    RadioButton2->setText(u"Точность"_s);
    // Radio buttons with the same parent exclude one another, so checking this one is enough to
    // give the pair a definite choice.
    RadioButton1->setChecked(true);
    Label108 = namedLabel(Panel10, u"Label108"_s, QString(), 340, impedanceRow(2), 60);
    // The bar is 14 pixels high, and the shift by 3 centres it on a row of 21.
    ProgressBar1 =
            placed<QProgressBar>(Panel10, u"ProgressBar1"_s, 330, impedanceRow(4) + 3, 110, 14);
    ProgressBar1->setTextVisible(false);
    Shape1 = panel(Panel10, u"Shape1"_s, 4, impedanceRow(5), 264, RowHeight);
    Shape2 = panel(Panel10, u"Shape2"_s, 4, impedanceRow(6), 320, RowHeight);
    // The two frames mark CheckBox20 and the radio buttons. They have no fill and pass mouse
    // events on, because they lie over controls that must stay visible and usable.
    for (QFrame *frame : {Shape1, Shape2}) {
        frame->setAutoFillBackground(false);
        frame->setStyleSheet(u"border: 2px solid rgb(255, 158, 0);"_s);
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->hide();
    }
}

// Fills the panel for the analytical pulse techniques, with the settings on the left and the pulse
// table on the right. Its members have descriptive names, but they are placed by the same helpers
// and with the same row step as the impedance panel.
void TWorkForm::buildAnalyticalPanel()
{
    title(Panel19, u"Параметры аналитических и других импульсных ВА методов"_s);
    auto row = [](int n) { return 24 + n * 23; };
    // The two pulse lists show numbers from 1 while their index counts from 0, so pulse 3 is index
    // 2.
    const QStringList pulses{
            u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s};
    ComboBoxAnalyticalTechnique = list(Panel19, u"ComboBoxAnalyticalTechnique"_s,
            {u"Задается пользователем до 10 амплитуд"_s, u"Ступенчатая ВА (СВА)"_s,
                    u"Нормальная импульсная ВА (НИВ)"_s,
                    u"Дифференциальная импульсная (ДИВА) ступени"_s,
                    u"Дифференциальная импульсная (ДИВА) развертка"_s,
                    u"Квадратно-волновая ВА (КВВА)"_s},
            8, row(0), 300);
    caption(Panel19, u"Стартовое значение"_s, 8, row(1), 120);
    // Narrower columns than in the other panels: the field ends at 190 and the reference list at
    // 296, just short of the table at x 300. These lists are made without referencePair(), so they
    // have no check box and start on the absolute entry.
    EditAnalyticalStart = placed<QLineEdit>(Panel19, u"EditAnalyticalStart"_s, 130, row(1), 60);
    ComboBoxAnalyticalStart =
            list(Panel19, u"ComboBoxAnalyticalStart"_s, ReferenceItems, 192, row(1), 104);
    caption(Panel19, u"Конечное значение"_s, 8, row(2), 120);
    EditAnalyticalEnd = placed<QLineEdit>(Panel19, u"EditAnalyticalEnd"_s, 130, row(2), 60);
    ComboBoxAnalyticalEnd =
            list(Panel19, u"ComboBoxAnalyticalEnd"_s, ReferenceItems, 192, row(2), 104);
    caption(Panel19, u"Скорость развертки"_s, 8, row(3), 120);
    EditAnalyticalRate = placed<QLineEdit>(Panel19, u"EditAnalyticalRate"_s, 130, row(3), 60);
    caption(Panel19, u"Количество импульсов"_s, 8, row(4), 120);
    EditAnalyticalPulseCount =
            placed<QLineEdit>(Panel19, u"EditAnalyticalPulseCount"_s, 130, row(4), 60);
    caption(Panel19, u"Отступить / усреднить"_s, 8, row(5), 120);
    EditAnalyticalSkip = placed<QLineEdit>(Panel19, u"EditAnalyticalSkip"_s, 130, row(5), 40);
    EditAnalyticalAverage = placed<QLineEdit>(Panel19, u"EditAnalyticalAverage"_s, 172, row(5), 40);
    ComboBoxAnalyticalFirst = list(Panel19, u"ComboBoxAnalyticalFirst"_s, pulses, 8, row(6), 50);
    ComboBoxAnalyticalOperation = list(Panel19, u"ComboBoxAnalyticalOperation"_s,
            {u"Минус"_s, u"Плюс"_s, u"Без операций, ток только одного импульса"_s,
                    u"Не производить расчет"_s},
            60, row(6), 176);
    ComboBoxAnalyticalSecond =
            list(Panel19, u"ComboBoxAnalyticalSecond"_s, pulses, 238, row(6), 50);
    StringGridAnalytical =
            placed<QTableWidget>(Panel19, u"StringGridAnalytical"_s, 300, 24, 150, 176);
    // This table uses real column headers, so its row 0 is already the first pulse, unlike
    // StringGrid1, where row 0 holds the headings.
    StringGridAnalytical->setColumnCount(3);
    StringGridAnalytical->setRowCount(techniques::AnalyticalPulseRows);
    StringGridAnalytical->setHorizontalHeaderLabels(
            {u"Высота импульса"_s, u"Длительность импульса"_s, u"Рост каждого следующего"_s});
    StringGridAnalytical->verticalHeader()->setDefaultSectionSize(16);
    // As in the chrono table, cells are filled with "0" so that an item exists for each pulse row
    // and column.
    for (int r = 0; r < techniques::AnalyticalPulseRows; ++r)
        for (int c = 0; c < 3; ++c)
            StringGridAnalytical->setItem(r, c, new QTableWidgetItem(u"0"_s));
}

// Builds the foldable panel of device settings. The heading button and the two arrows sit in its
// top 32 pixels, the part that remains when the constructor folds the panel; the settings start
// below that at y 32.
void TWorkForm::buildDeviceSettings()
{
    Panel3 = panel(this, u"Panel3"_s, 208, 277, PanelWidth, 257);
    SpeedButton14 = button(Panel3, u"SpeedButton14"_s, u"Параметры прибора"_s, 4, 4, 200);
    SpeedButton14->setToolTip(u"Показать настройки прибора"_s);
    SpeedButton14->setFlat(true);
    BitBtn3 = button(Panel3, u"BitBtn3"_s, u"▲"_s, PanelWidth - 54, 4, 24);
    BitBtn3->setToolTip(u"Скрыть настройки прибора"_s);
    BitBtn4 = button(Panel3, u"BitBtn4"_s, u"▼"_s, PanelWidth - 28, 4, 24);
    BitBtn4->setToolTip(u"Показать настройки прибора"_s);
    RadioButton3 = placed<QRadioButton>(Panel3, u"RadioButton3"_s, 8, 32, 110);
    RadioButton3->setText(u"Вольтметр"_s);
    RadioButton4 = placed<QRadioButton>(Panel3, u"RadioButton4"_s, 118, 32, 120);
    RadioButton4->setText(u"Потенциостат"_s);
    RadioButton5 = placed<QRadioButton>(Panel3, u"RadioButton5"_s, 240, 32, 120);
    RadioButton5->setText(u"Гальваностат"_s);
    // This choice lies over RadioButton3 and part of RadioButton4: it spans x 8 to 188, they span
    // 8 to 118 and 118 to 238. It is therefore hidden, and showing it means hiding those two. All
    // four share a parent, so one is checked at a time.
    RadioButton6 = placed<QRadioButton>(Panel3, u"RadioButton6"_s, 8, 32, 180);
    RadioButton6->setText(u"Источник напряжения"_s);
    RadioButton6->hide();
    // Starts the mode group on the potentiostat, which gives the group a choice before the
    // handlers are connected.
    RadioButton4->setChecked(true);
    caption(Panel3, u"Диапазон потенциала"_s, 8, 58, 150);
    // The range lists for potential, current and the lowest permitted current are made without
    // items. Their current index is -1 until something fills them, so code that uses the index as
    // a position has to come after that.
    ComboBox1 = list(Panel3, u"ComboBox1"_s, {}, 160, 58, 140);
    caption(Panel3, u"Диапазон тока"_s, 8, 84, 150);
    ComboBox2 = list(Panel3, u"ComboBox2"_s, {}, 160, 84, 140);
    ComboBox25 = list(Panel3, u"ComboBox25"_s, {u"Вручную"_s, u"Автоматически"_s}, 304, 84, 140);
    Label6 = namedLabel(Panel3, u"Label6"_s, u"Минимальный разрешенный"_s, 8, 110, 150);
    ComboBox5 = list(Panel3, u"ComboBox5"_s, {}, 160, 110, 140);
    Label4 = namedLabel(Panel3, u"Label4"_s, u"Скорость регистрации"_s, 8, 136, 440);
    Edit1 = placed<QLineEdit>(Panel3, u"Edit1"_s, 160, 136, 80);
    Label63 = namedLabel(Panel3, u"Label63"_s, u"точек/c"_s, 244, 136, 56);
    ComboBox3 = list(Panel3, u"ComboBox3"_s, {u"Вручную"_s, u"Автоматически"_s}, 304, 136, 140);
    // Spans x 160 to 444 and so covers the rate field, its unit and the mode list exactly. When
    // shown, it replaces the points per second with an interval in microseconds, and for that
    // reason it starts hidden.
    Panel13 = panel(Panel3, u"Panel13"_s, 160, 134, 284, 26);
    caption(Panel13, u"Интервал регистрации"_s, 4, 2, 150);
    Label99 = namedLabel(Panel13, u"Label99"_s, QString(), 156, 2, 80);
    caption(Panel13, u"мкс."_s, 238, 2, 40);
    Panel13->hide();
    // A frame 2 pixels high with the HLine shape serves as a separator between the ranges and the
    // settings below.
    Bevel1 = placed<QFrame>(Panel3, u"Bevel1"_s, 8, 186, PanelWidth - 16, 2);
    Bevel1->setFrameShape(QFrame::HLine);
    Label5 = namedLabel(Panel3, u"Label5"_s, u"Аналоговое быстродействие"_s, 8, 196, 150);
    ComboBox4 =
            list(Panel3, u"ComboBox4"_s, {u"Быстродействие"_s, u"Устойчивость"_s}, 160, 196, 140);
    CheckBox22 = checkBox(Panel3, u"CheckBox22"_s, u"IR - компенсация"_s, 8, 228, 150);
    Edit2 = placed<QLineEdit>(Panel3, u"Edit2"_s, 160, 228, 80);
    ProgressBar2 = placed<QProgressBar>(Panel3, u"ProgressBar2"_s, 244, 230, 150, 16);
    ProgressBar2->setTextVisible(false);
    Label64 = namedLabel(Panel3, u"Label64"_s, u"Ом"_s, 400, 228, 40);
}

// Builds the foldable panel for what happens before and after the work: open-circuit measurements,
// end conditions, the settling time and the pulse counts. Two local functions lay out the repeated
// rows and assign the members through reference parameters, so a call names the members in the
// same order as its texts.
void TWorkForm::buildStartFinish()
{
    Panel4 = panel(this, u"Panel4"_s, 208, 317, PanelWidth, 278);
    SpeedButton13 = button(Panel4, u"SpeedButton13"_s, u"Запуск и завершение"_s, 4, 4, 320);
    SpeedButton13->setToolTip(u"Показать настройки запуска и завершения"_s);
    SpeedButton13->setFlat(true);
    BitBtn5 = button(Panel4, u"BitBtn5"_s, u"▲"_s, PanelWidth - 54, 4, 24);
    BitBtn5->setToolTip(u"Скрыть настройки запуска и завершения"_s);
    BitBtn6 = button(Panel4, u"BitBtn6"_s, u"▼"_s, PanelWidth - 28, 4, 24);
    BitBtn6->setToolTip(u"Показать настройки запуска и завершения"_s);

    auto ocpRow = [this](QCheckBox *&box, const QString &boxName, const QString &text,
                          QLineEdit *&hold, const QString &holdName, QLineEdit *&measure,
                          const QString &measureName, QFrame *&cover, const QString &coverName,
                          int y) {
        // A block takes two lines: the box at `y` and the times 22 pixels lower, down to y + 43.
        // The calls use 30 and 76, so the first block ends at 73 and leaves room before the
        // second.
        box = checkBox(Panel4, boxName, text, 8, y, 300);
        caption(Panel4, u"Выдержка перед измерением"_s, 24, y + 22, 170);
        hold = placed<QLineEdit>(Panel4, holdName, 196, y + 22, 56);
        caption(Panel4, u"c."_s, 254, y + 22, 16);
        caption(Panel4, u"Время измерения"_s, 276, y + 22, 110);
        measure = placed<QLineEdit>(Panel4, measureName, 386, y + 22, 46);
        caption(Panel4, u"c."_s, 434, y + 22, 16);
        // The cover is one pixel higher and one lower than the line with the two times, and spans
        // it from x 20 to 452. While it is shown the times cannot be reached; hiding it opens them
        // for input.
        cover = panel(Panel4, coverName, 20, y + 21, PanelWidth - 24, RowHeight + 2);
        cover->setFrameShape(QFrame::NoFrame);
    };
    // A highlight for the first measurement's check box: it runs from y 28 to 53 around a box at
    // 30 to 51. Mouse events pass through it, and it stays hidden until it is called for.
    Shape3 = panel(Panel4, u"Shape3"_s, 4, 28, 300, RowHeight + 4);
    Shape3->setAutoFillBackground(false);
    Shape3->setStyleSheet(u"border: 2px solid rgb(255, 0, 0);"_s);
    Shape3->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape3->hide();
    ocpRow(CheckBox1, u"CheckBox1"_s, u"Измерить потенциал РЦ до"_s, Edit29, u"Edit29"_s, Edit30,
            u"Edit30"_s, Panel15, u"Panel15"_s, 30);
    ocpRow(CheckBox2, u"CheckBox2"_s, u"Измерить потенциал РЦ после"_s, Edit31, u"Edit31"_s, Edit32,
            u"Edit32"_s, Panel16, u"Panel16"_s, 76);

    auto stopRow = [this](QCheckBox *&box, const QString &boxName, const QString &text,
                           QComboBox *&comparison, const QString &comparisonName, QLineEdit *&value,
                           const QString &valueName, QLabel *&unit, const QString &unitName,
                           int y) {
        // A row reads from left to right as a condition: box, comparison sign, limit and unit. The
        // comparison starts on ">", its first entry, and the unit label is empty until a text is
        // set.
        box = checkBox(Panel4, boxName, text, 8, y, 200);
        comparison = list(Panel4, comparisonName, ComparisonItems, 210, y, 46);
        value = placed<QLineEdit>(Panel4, valueName, 260, y, 100);
        unit = namedLabel(Panel4, unitName, QString(), 364, y, 60);
    };
    stopRow(CheckBox3, u"CheckBox3"_s, u"Закончить при потенциале"_s, ComboBox7, u"ComboBox7"_s,
            Edit4, u"Edit4"_s, Label60, u"Label60"_s, 124);
    stopRow(CheckBox4, u"CheckBox4"_s, u"Закончить при токе"_s, ComboBox8, u"ComboBox8"_s, Edit5,
            u"Edit5"_s, Label61, u"Label61"_s, 148);
    stopRow(CheckBox5, u"CheckBox5"_s, u"Закончить при заряде"_s, ComboBox9, u"ComboBox9"_s, Edit6,
            u"Edit6"_s, Label62, u"Label62"_s, 172);

    Label48 = namedLabel(Panel4, u"Label48"_s, u"Длительность установления"_s, 8, 200, 190);
    // The button is labelled "0" because it resets the settling time in the field next to it.
    BitBtn31 = button(Panel4, u"BitBtn31"_s, u"0"_s, 200, 200, 24);
    BitBtn31->setToolTip(u"Обнулить длительность установления"_s);
    Edit28 = placed<QLineEdit>(Panel4, u"Edit28"_s, 228, 200, 80);
    Label65 = namedLabel(Panel4, u"Label65"_s, u"c."_s, 312, 200, 20);

    // Ends at 226 + 50 = 276, within the unfolded height of 278. Edit34 and Edit35 inside it both
    // start at 1 in setInitialValues(), which stands for one pulse with that pulse saved.
    Panel18 = panel(Panel4, u"Panel18"_s, 4, 226, PanelWidth - 8, 50);
    caption(Panel18, u"Общее количество отрабатываемых импульсов"_s, 4, 2, 290);
    Edit34 = placed<QLineEdit>(Panel18, u"Edit34"_s, 296, 2, 90);
    caption(Panel18, u"Сохранять первый импульс из каждых"_s, 4, 23, 290);
    Edit35 = placed<QLineEdit>(Panel18, u"Edit35"_s, 296, 23, 90);
    // At a height of 44 the help button spans both pulse rows, from y 2 to 46.
    BitBtn13 = button(Panel18, u"BitBtn13"_s, u"?"_s, 420, 2, 24, 44);
    // The two labels are just 26 pixels wide and show bare values, so their tooltips have to say
    // what is counted.
    Label102 = namedLabel(Panel18, u"Label102"_s, QString(), 392, 2, 26);
    Label102->setToolTip(u"Количество сохраняемых импульсов"_s);
    Label104 = namedLabel(Panel18, u"Label104"_s, QString(), 392, 23, 26);
    Label104->setToolTip(u"Импульсы сохраняются через каждые, с."_s);
    BitBtn13->setToolTip(u"Помощь в настройках количества импульсов"_s);
    Panel18->hide();
}

void TWorkForm::buildChartAndFooter()
{
    Chart1 = placed<QCustomPlot>(this, u"Chart1"_s, 8, 400, WindowWidth - 16, 185);
    // The legend is a child of the chart, so it is clipped away with it at height 0. It ends at
    // 296 + 296 = 592 in the chart, which is 600 in the window and clear of the arrow buttons at
    // 614.
    Panel17 = panel(Chart1, u"Panel17"_s, WindowWidth - 16 - 360, 4, 296, 44);
    CheckBox6 = checkBox(Panel17, u"CheckBox6"_s, u"Показ."_s, 4, 2, 64);
    CheckBox6->setToolTip(u"Выберите - отображать на диаграмме прогноза только рабочий режим, или "
                          u"подготовительно-вспомогательные тоже"_s);
    Label95 = namedLabel(Panel17, u"Label95"_s, u"только"_s, 70, 2, 50);
    Label96 = namedLabel(Panel17, u"Label96"_s, u"работу"_s, 120, 2, 60);
    const std::pair<const char16_t *, QColor> legend[] = {{u"Работа", QColor(0, 0, 255)},
            {u"РЦ выдрж.", QColor(0, 255, 0)}, {u"РЦ измер.", QColor(0, 128, 0)},
            {u"Установл.", QColor(166, 202, 240)}};
    int x = 4;
    for (const auto &[text, colour] : legend) {
        QLabel *label = caption(Panel17, QString::fromUtf16(text), x, 22, 72);
        // palette() gives a copy, so the changed colour takes effect only when the palette is set
        // on the label again. The caption's own colour serves as the key, without a separate
        // sample.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        // Four captions of 72 pixels from x 4 end at 292, just inside the panel's 296. A fifth
        // would need a wider panel.
        x += 72;
    }
    Panel17->hide();
    // These arrows belong to the window and not to the chart they fold. As children of the chart
    // they would vanish with it at height 0, leaving no button to bring it back.
    BitBtn9 = button(this, u"BitBtn9"_s, u"▲"_s, WindowWidth - 58, 404, 24);
    BitBtn9->setToolTip(u"Скрыть прогнозируемый внешний вид задаваемого сигнала тока или "
                        u"потенциала"_s);
    BitBtn10 = button(this, u"BitBtn10"_s, u"▼"_s, WindowWidth - 32, 404, 24);
    BitBtn10->setToolTip(u"Показать прогнозируемый внешний вид задаваемого сигнала тока или "
                         u"потенциала"_s);

    // The footer stacks three strips in 71 pixels: buttons from 4 to 30, the Shape4 strip from 32
    // to 49 and the status bar from 49 to 71.
    Panel2 = panel(this, u"Panel2"_s, 0, 600, WindowWidth, 71);
    BitBtn1 = button(Panel2, u"BitBtn1"_s, u"Применить"_s, 8, 4, 120, 26);
    BitBtn7 = button(Panel2, u"BitBtn7"_s, u"Сохранить"_s, 136, 4, 120, 26);
    BitBtn8 = button(Panel2, u"BitBtn8"_s, u"Открыть"_s, 264, 4, 120, 26);
    BitBtn2 = button(Panel2, u"BitBtn2"_s, u"Выход"_s, WindowWidth - 128, 4, 120, 26);
    // Applying and saving start disabled, while opening a file and leaving the window are possible
    // at once.
    BitBtn1->setEnabled(false);
    BitBtn7->setEnabled(false);
    Shape4 = panel(Panel2, u"Shape4"_s, 0, 32, WindowWidth, 17);
    Label110 = placed<QLabel>(Shape4, u"Label110"_s, 2, 0, WindowWidth - 5, 17);
    // A label normally lets its parent show through; with this set, a background colour given to
    // its palette becomes visible.
    Label110->setAutoFillBackground(true);
    // The starting widths add up to 230 + 200 + 150 = 580 of the window's 672 pixels, which leaves
    // 92 over.
    StatusBar1 = new StatusBar({230, 200, 150}, Panel2);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setGeometry(0, 49, WindowWidth, 22);
    StatusBar1->setSizeGripEnabled(false);
    // The forecast's duration goes last and is the longest in hours or with its estimate note.
    StatusBar1->stretchLastPanel();
    // The impedance forecast's texts together are wider than the window.
    StatusBar1->fitPanelsToTexts();

    // The timers are created but not started here, at intervals of 500, 1500 and 10 milliseconds.
    // They are not single-shot, so once started they repeat until stopped. As children of the
    // window they are deleted with it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(u"Timer2"_s);
    Timer2->setInterval(1500);
    // Unlike the other two timers this one has no object name and is reached through its member.
    m_ocpPoll = new QTimer(this);
    m_ocpPoll->setInterval(10);
}

} // namespace ovalis::ui
