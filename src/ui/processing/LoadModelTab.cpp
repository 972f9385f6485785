/*
 * Builds the page that edits the parameters of the two equivalent circuits and writes the
 * simulated response into the active step. A table describes the circuit elements, and one loop
 * turns each row into an edit, a pair of arrows and, where given, a unit list, storing them in the
 * tab's members. An arrow changes its edit and then calls SimulateLoad(), which takes a snapshot
 * through controls(), parses it and regenerates the step as an undoable change. The same snapshot
 * is what Save Sim writes and what Load Sim puts back through setControls().
 */
#include "ui/processing/LoadModelTab.h"

#include "core/data/OpenDataStore.h"
#include "core/data/StepWalk.h"
#include "core/processing/tools/EquivalentCircuits.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/SaveFileName.h"

#include <QFileDialog>

#include <filesystem>
#include <utility>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using processing::tools::ArrowDirection;
using processing::tools::LoadModelControls;

namespace {

    // One circuit element as data. The pointers to members let a single loop place every row and
    // still store each widget in its own named field of the tab.
    struct ElementRow
    {
        QLineEdit *LoadModelTab::*edit;
        QComboBox *LoadModelTab::*unit; // null: no unit list
        const char16_t *caption;
        const char16_t *editName;
        const char16_t *text;
        const char16_t *unitName;
        // It is also the index into the constructor's array of unit lists, so the order there has
        // to match these numbers.
        int unitKind; // 0 resistance, 1 capacitance, 2 current
        // The dividing arrow takes the next number, so each row uses up two.
        int firstButton; // the multiplying arrow's number
        int column;
        int row;
    };

    using T = LoadModelTab;

    // The arrows come in pairs numbered from 64, in the order of this table.
    const ElementRow Rows[] = {
            {&T::Edit71, &T::ComboBox54, u"R1", u"Edit71", u"1", u"ComboBox54", 0, 64, 0, 0},
            {&T::Edit73, &T::ComboBox55, u"R2", u"Edit73", u"0", u"ComboBox55", 0, 66, 0, 1},
            {&T::Edit72, &T::ComboBox56, u"C1", u"Edit72", u"0", u"ComboBox56", 1, 68, 1, 0},
            {&T::Edit74, &T::ComboBox57, u"C2", u"Edit74", u"0", u"ComboBox57", 1, 70, 1, 1},
            {&T::Edit76, nullptr, u"P1", u"Edit76", u"1", nullptr, 0, 72, 2, 0},
            {&T::Edit77, nullptr, u"P2", u"Edit77", u"1", nullptr, 0, 74, 2, 1},
            {&T::Edit78, &T::ComboBox58, u"R5", u"Edit78", u"0", u"ComboBox58", 0, 76, 0, 2},
            {&T::Edit79, &T::ComboBox59, u"R3", u"Edit79", u"0", u"ComboBox59", 0, 78, 3, 0},
            {&T::Edit81, &T::ComboBox60, u"R4", u"Edit81", u"0", u"ComboBox60", 0, 80, 3, 1},
            {&T::Edit80, &T::ComboBox61, u"C3", u"Edit80", u"0", u"ComboBox61", 1, 82, 4, 0},
            {&T::Edit82, &T::ComboBox62, u"C4", u"Edit82", u"0", u"ComboBox62", 1, 84, 4, 1},
            {&T::Edit84, nullptr, u"P3", u"Edit84", u"1", nullptr, 0, 86, 5, 0},
            {&T::Edit85, nullptr, u"P4", u"Edit85", u"1", nullptr, 0, 88, 5, 1},
            {&T::Edit86, &T::ComboBox63, u"R6", u"Edit86", u"0", u"ComboBox63", 0, 90, 3, 2},
            {&T::Edit70, &T::ComboBox53, u"I noise", u"Edit70", u"1", u"ComboBox53", 2, 92, 1, 2},
            {&T::Edit75, &T::ComboBox64, u"I noise", u"Edit75", u"1", u"ComboBox64", 2, 94, 4, 2},
    };

    QString buttonName(int number)
    {
        return u"SpeedButton"_s + QString::number(number);
    }

    // The suffix is accepted but ignored, which keeps the parameters the same as those of the save
    // chooser. An empty string comes back when the user cancels.
    QString openFileName(
            QWidget *parent, const QString &caption, const QString &filter, const QString &)
    {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    }

} // namespace

LoadModelTab::LoadModelTab(ToolHost &host, QWidget *page) : m_host(host)
{
    // The Save Sim and Load Sim handlers ask for a file name through these two members and not
    // through the dialogs directly, so another function assigned to them takes the dialog's place.
    // The page is captured as the dialogs' parent.
    ChooseSaveName = [page](const QString &caption, const QString &filter, const QString &suffix) {
        return askSaveFileName(page, caption, filter, suffix);
    };
    ChooseOpenName = [page](const QString &caption, const QString &filter, const QString &suffix) {
        return openFileName(page, caption, filter, suffix);
    };
    Label156 = placedControl<QLabel>(page, u"Label156"_s,
            u"Сгенерировать в активном блоке, цикле, шаге, в"_s, QRect(8, 9, 300, 17));
    ComboBox50 = placedWidget<QComboBox>(page, u"ComboBox50"_s, QRect(310, 6, 70, 22));
    ComboBox50->addItems({u"X(F)"_s, u"Re(F)"_s});
    ComboBox50->setCurrentIndex(1);
    ComboBox51 = placedWidget<QComboBox>(page, u"ComboBox51"_s, QRect(386, 6, 210, 22));
    ComboBox51->addItem(u"(R1||Cp1) - (R2||Cp2)) - R5"_s);
    ComboBox51->setCurrentIndex(0);
    ComboBox52 = placedWidget<QComboBox>(page, u"ComboBox52"_s, QRect(602, 6, 210, 22));
    ComboBox52->addItem(u"(R3||Cp3) - (R4||Cp4)) - R6"_s);
    ComboBox52->setCurrentIndex(0);
    BitBtn83 =
            placedControl<QPushButton>(page, u"BitBtn83"_s, u"Выполнить"_s, QRect(822, 5, 90, 24));
    LoadModelUndo = placedControl<QPushButton>(
            page, u"LoadModelUndo"_s, u"Отменить"_s, QRect(918, 5, 90, 24));
    host.registerUndoButton(processing::tools::UndoTab::LoadModel, LoadModelUndo);
    BitBtn89 =
            placedControl<QPushButton>(page, u"BitBtn89"_s, u"Save Sim"_s, QRect(1014, 5, 80, 24));
    BitBtn90 =
            placedControl<QPushButton>(page, u"BitBtn90"_s, u"Load Sim"_s, QRect(1100, 5, 80, 24));

    // The load has no unit list and no arrows: their places in the description stay empty, and
    // only the edit is taken from the result.
    const SimulationElement load = placeSimulationElement(
            page, {u"Load"_s, u"Edit69"_s, u"1000"_s, {}, {}, 0, {}, {}, 8, 36});
    Edit69 = load.edit;
    caption(page, u"Множитель стрелок подгонки параметров"_s, 200, 39, 250);
    Edit87 = placedWidget<QLineEdit>(page, u"Edit87"_s, QRect(452, 36, 60, 22));
    Edit87->setText(u"1.05"_s);
    // The x given here is provisional; the box is moved once the factor arrows have been placed.
    CheckBox85 = placedControl<QCheckBox>(
            page, u"CheckBox85"_s, u"Считать в  LOG"_s, QRect(610, 38, 130, 20));
    CheckBox85->setChecked(true);

    // Indexed by ElementRow::unitKind.
    const QStringList units[] = {resistanceUnits(), capacitanceUnits(), currentUnits()};
    // Electrode 1 in the three columns on the left, electrode 2 in the three on the right.
    for (const ElementRow &row : Rows) {
        // Columns are 190 pixels apart, with 20 more between the electrodes: column 2 starts at 8
        // + 380 = 388 and column 3 at 8 + 570 + 20 = 598.
        const int left = 8 + row.column * 190 + (row.column >= 3 ? 20 : 0);
        const int top = 70 + row.row * 30;
        const bool listed = row.unit != nullptr;
        // Rows without a unit list pass an empty name and an empty list, and their null member
        // pointer must not be used, hence the check before the unit is stored.
        const SimulationElement element = placeSimulationElement(page,
                {QString::fromUtf16(row.caption), QString::fromUtf16(row.editName),
                        QString::fromUtf16(row.text),
                        listed ? QString::fromUtf16(row.unitName) : QString(),
                        listed ? units[row.unitKind] : QStringList(), row.unitKind == 1 ? 2 : 0,
                        buttonName(row.firstButton), buttonName(row.firstButton + 1), left, top});
        this->*row.edit = element.edit;
        if (listed)
            this->*row.unit = element.unit;
        // SpeedButtons starts at button 64. For the row with firstButton 92 the multiplying arrow
        // goes to slot 28 and the dividing one to 92 - 63 = 29; the factor arrows 96 to 99 then
        // take slots 32 to 35.
        SpeedButtons[static_cast<std::size_t>(row.firstButton - 64)] = element.multiply;
        SpeedButtons[static_cast<std::size_t>(row.firstButton - 63)] = element.divide;
        // The lambdas outlive this pass of the loop, so they capture a copy of the pointer and not
        // the local element.
        QLineEdit *edit = element.edit;
        // The page is the context object, so the connection ends with it. The lambda also uses the
        // tab itself, which therefore has to live as long as the page can send clicks.
        QObject::connect(element.multiply, &QPushButton::clicked, page,
                [this, edit] { arrow(edit, ArrowDirection::Multiply); });
        QObject::connect(element.divide, &QPushButton::clicked, page,
                [this, edit] { arrow(edit, ArrowDirection::Divide); });
    }
    // activated is sent only for the user's own choice, so setControls() can change these lists
    // without running the handler.
    for (QComboBox *unit : {ComboBox53, ComboBox64}) {
        unit->setToolTip(u"Единицы измерения тока для диаграммы обработки"_s);
        // The noise currents' units follow the window's current unit, so its handler runs too.
        QObject::connect(unit, &QComboBox::activated, page, [this] { m_host.currentUnitChosen(); });
    }
    // The factor's own arrows: 1.01 and 1.1.
    const std::array<std::tuple<int, QString, double, ArrowDirection>, 4> factorArrows{{
            {96, u"×1.01"_s, 1.01, ArrowDirection::Multiply},
            {97, u"/1.01"_s, 1.01, ArrowDirection::Divide},
            {98, u"×1.1"_s, 1.1, ArrowDirection::Multiply},
            {99, u"/1.1"_s, 1.1, ArrowDirection::Divide},
    }};
    int left = 516;
    // Each button is 44 pixels wide with a gap of 2, hence the step of 46.
    for (const auto &[number, text, factor, direction] : factorArrows) {
        QPushButton *button =
                placedControl<QPushButton>(page, buttonName(number), text, QRect(left, 36, 44, 22));
        button->setStyleSheet(u"padding: 0px"_s);
        left += 46;
        SpeedButtons[static_cast<std::size_t>(number - 64)] = button;
        // The init captures hold copies, because the array of arrows is gone by the time a button
        // is clicked.
        QObject::connect(button, &QPushButton::clicked, page,
                [this, f = factor, d = direction] { factorArrow(f, d); });
    }
    // After four arrows left is 516 + 4 * 46 = 700, so the box goes to 708; at its first x of 610
    // it would overlap them.
    CheckBox85->move(left + 8, CheckBox85->y());

    QObject::connect(BitBtn83, &QPushButton::clicked, page, [this] { BitBtn83Click(); });
    QObject::connect(BitBtn89, &QPushButton::clicked, page, [this] { BitBtn89Click(); });
    QObject::connect(BitBtn90, &QPushButton::clicked, page, [this] { BitBtn90Click(); });
}

// Takes the texts exactly as typed and the lists as indexes, with no parsing, so it cannot fail on
// a bad number. The arrow factor in Edit87 and the state of CheckBox85 are not part of the
// snapshot, so saving and loading do not carry them.
LoadModelControls LoadModelTab::controls() const
{
    LoadModelControls c;
    c.ComboBox50 = ComboBox50->currentIndex();
    c.ComboBox51 = ComboBox51->currentIndex();
    c.ComboBox52 = ComboBox52->currentIndex();
    // A new element needs an entry here and in setControls(); with only one of them its value
    // would be lost on the way to the file or back.
    const std::pair<std::string LoadModelControls::*, QLineEdit *> edits[] = {
            {&LoadModelControls::Edit69, Edit69}, {&LoadModelControls::Edit71, Edit71},
            {&LoadModelControls::Edit72, Edit72}, {&LoadModelControls::Edit76, Edit76},
            {&LoadModelControls::Edit70, Edit70}, {&LoadModelControls::Edit73, Edit73},
            {&LoadModelControls::Edit74, Edit74}, {&LoadModelControls::Edit77, Edit77},
            {&LoadModelControls::Edit78, Edit78}, {&LoadModelControls::Edit79, Edit79},
            {&LoadModelControls::Edit80, Edit80}, {&LoadModelControls::Edit84, Edit84},
            {&LoadModelControls::Edit75, Edit75}, {&LoadModelControls::Edit81, Edit81},
            {&LoadModelControls::Edit82, Edit82}, {&LoadModelControls::Edit85, Edit85},
            {&LoadModelControls::Edit86, Edit86}};
    for (const auto &[member, edit] : edits)
        c.*member = edit->text().toStdString();
    const std::pair<int LoadModelControls::*, QComboBox *> lists[] = {
            {&LoadModelControls::ComboBox54, ComboBox54},
            {&LoadModelControls::ComboBox56, ComboBox56},
            {&LoadModelControls::ComboBox53, ComboBox53},
            {&LoadModelControls::ComboBox55, ComboBox55},
            {&LoadModelControls::ComboBox57, ComboBox57},
            {&LoadModelControls::ComboBox58, ComboBox58},
            {&LoadModelControls::ComboBox59, ComboBox59},
            {&LoadModelControls::ComboBox61, ComboBox61},
            {&LoadModelControls::ComboBox64, ComboBox64},
            {&LoadModelControls::ComboBox60, ComboBox60},
            {&LoadModelControls::ComboBox62, ComboBox62},
            {&LoadModelControls::ComboBox63, ComboBox63}};
    // A list with no selection gives -1.
    for (const auto &[member, list] : lists)
        c.*member = list->currentIndex();
    return c;
}

// The inverse of controls(). It only fills the widgets and does not start a simulation, so the
// data of the step stay as they were until the next run.
void LoadModelTab::setControls(const LoadModelControls &c)
{
    ComboBox50->setCurrentIndex(c.ComboBox50);
    ComboBox51->setCurrentIndex(c.ComboBox51);
    ComboBox52->setCurrentIndex(c.ComboBox52);
    // The strings are held by reference into c, so building the table copies none of them.
    const std::pair<QLineEdit *, const std::string &> edits[] = {{Edit69, c.Edit69},
            {Edit71, c.Edit71}, {Edit72, c.Edit72}, {Edit76, c.Edit76}, {Edit70, c.Edit70},
            {Edit73, c.Edit73}, {Edit74, c.Edit74}, {Edit77, c.Edit77}, {Edit78, c.Edit78},
            {Edit79, c.Edit79}, {Edit80, c.Edit80}, {Edit84, c.Edit84}, {Edit75, c.Edit75},
            {Edit81, c.Edit81}, {Edit82, c.Edit82}, {Edit85, c.Edit85}, {Edit86, c.Edit86}};
    for (const auto &[edit, text] : edits)
        edit->setText(fromUtf8(text));
    const std::pair<QComboBox *, int> lists[] = {{ComboBox54, c.ComboBox54},
            {ComboBox56, c.ComboBox56}, {ComboBox53, c.ComboBox53}, {ComboBox55, c.ComboBox55},
            {ComboBox57, c.ComboBox57}, {ComboBox58, c.ComboBox58}, {ComboBox59, c.ComboBox59},
            {ComboBox61, c.ComboBox61}, {ComboBox64, c.ComboBox64}, {ComboBox60, c.ComboBox60},
            {ComboBox62, c.ComboBox62}, {ComboBox63, c.ComboBox63}};
    for (const auto &[list, index] : lists)
        list->setCurrentIndex(index);
}

// Both checks come before the undoable change: a text that does not parse, or a selection without
// a step with Ac points, ends in a message and leaves the data and the undo state alone.
void LoadModelTab::SimulateLoad()
{
    const Result<processing::tools::LoadModelParameters> parameters =
            processing::tools::ReadLoadModelControls(controls(), regionalDecimalSeparator());
    if (!parameters) {
        m_host.showMessage(fromUtf8(parameters.message()));
        return;
    }
    data::OpenDataStore &store = m_host.openData();
    const data::DataSelection &selection = store.Selection;
    if (StepWithPoints(std::as_const(store), selection.ActiveBlock, selection.ActiveCycle,
                selection.ActiveStep, data::PointKind::Ac)
            == nullptr) {
        m_host.showMessage(fromUtf8(processing::tools::LoadModelNoPointsNote));
        return;
    }
    // Set from inside the lambda through a reference and read after it, so the host has to run the
    // lambda before it returns.
    int skipped = 0;
    // The arrows regenerate the model over what it wrote: one change from the first write.
    m_host.regenerateWithUndo(processing::tools::UndoTab::LoadModel, [&] {
        // The qualified name is needed: inside this method a plain SimulateLoad would find the
        // member, which takes no arguments.
        skipped = processing::tools::SimulateLoad(store, selection.ActiveBlock,
                selection.ActiveCycle, selection.ActiveStep, *parameters, CheckBox85->isChecked());
    });
    // Skipped points do not count as a failure: they are noted in the analysis log, and the redraw
    // follows all the same.
    if (skipped > 0)
        m_host.appendAnalysisLog(fromUtf8(processing::tools::SkippedPointsNote(skipped)));
    m_host.redrawNow(data::RedrawCause::Data);
}

void LoadModelTab::BitBtn89Click()
{
    // An empty name means that no file was chosen, so the handler ends without a message.
    const QString file = ChooseSaveName(u"Save Sim"_s, u"Текстовые файлы (*.txt)"_s, u"txt"_s);
    if (file.isEmpty())
        return;
    // The controls are handed over as typed, without the parse that SimulateLoad() makes first.
    const Status written = processing::tools::WriteSimParameterFile(
            std::filesystem::path(file.toStdString()), controls());
    if (!written)
        m_host.showMessage(fromUtf8(written.message()));
}

void LoadModelTab::BitBtn90Click()
{
    const QString file = ChooseOpenName(u"Load Sim"_s, u"Текстовые файлы (*.txt)"_s, u"txt"_s);
    if (file.isEmpty())
        return;
    // The whole file is read before any control changes, so a bad one leaves them all.
    const Result<LoadModelControls> read =
            processing::tools::ReadSimParameterFile(std::filesystem::path(file.toStdString()));
    if (!read) {
        m_host.showMessage(fromUtf8(read.message()));
        return;
    }
    // Only the controls change here; the model is not regenerated from the loaded values.
    setControls(*read);
}

void LoadModelTab::arrow(QLineEdit *edit, ArrowDirection direction)
{
    // The factor is read from Edit87 at each click, so a newly typed one applies at once. The
    // model is regenerated only when applyArrow reports success.
    if (applyArrow(m_host, Edit87->text(), edit, direction))
        SimulateLoad();
}

// Here Edit87 is the target and no longer the source: the factor is the constant of the clicked
// button. A successful change regenerates the model just as the parameter arrows do.
void LoadModelTab::factorArrow(double factor, ArrowDirection direction)
{
    if (applyArrow(m_host, factor, Edit87, direction))
        SimulateLoad();
}

} // namespace ovalis::ui
