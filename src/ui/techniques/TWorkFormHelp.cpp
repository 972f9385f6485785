/*
 * Handles the help, table and panel actions of the mode editor form. connectHelpHandlers ties
 * widgets to handlers, partly by Qt signals and partly by EventHook filters on raw events. Help
 * handlers fetch lines from the techniques functions and pass them to m_shell, while table
 * handlers copy the fields out with collectFields, change the copy and put it back with
 * showFields. Panel handlers treat a height of 32 as collapsed and call LayoutEditorPanels once
 * the heights are set.
 */
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorTables.h"
#include "core/techniques/EditorTexts.h"
#include "ui/shell/ProgramShell.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/EventHook.h"

#include <QPainter>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using techniques::ModeKind;

namespace {

    QString text(const std::string &utf8)
    {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }

    /// Paints the value/duration table's data cells: white, red where the last check marked a
    /// range correction, orange where it marked a doubtful value (orange wins), navy text.
    class MarkedCells : public QStyledItemDelegate
    {
    public:
        MarkedCells(const techniques::TableCellMarks &marks, QObject *parent)
            : QStyledItemDelegate(parent),
              m_marks(marks)
        { }

        void paint(QPainter *painter, const QStyleOptionViewItem &option,
                const QModelIndex &index) const override
        {
            // Row 0 of the grid is its header, so grid row 3 reads marks row 2. The header becomes
            // -1 here and gets the default drawing, as do rows past ChronoTableRows and columns
            // above 1, which have no marks to index.
            const int row = index.row() - 1;
            const int column = index.column();
            if (row < 0 || row >= techniques::ChronoTableRows || column > 1) {
                QStyledItemDelegate::paint(painter, option, index);
                return;
            }
            const auto r = static_cast<std::size_t>(row);
            const auto c = static_cast<std::size_t>(column);
            QColor fill(255, 255, 255);
            if (m_marks.red[r][c])
                fill = QColor(255, 0, 0);
            if (m_marks.orange[r][c])
                fill = QColor(255, 158, 0);
            painter->fillRect(option.rect, fill);
            painter->setPen(QColor(0, 0, 128));
            painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                    index.data().toString());
        }

    private:
        // Held by reference, so a repaint shows the marks as they stand then; they must outlive
        // the delegate.
        const techniques::TableCellMarks &m_marks;
    };

} // namespace

void TWorkForm::showDescription(techniques::DescriptionPanel panel)
{
    const std::vector<std::string> lines = techniques::techniqueDescription(
            panel, static_cast<ModeKind>(m_selectedKind), m_core.Config.ChannelCount);
    showMessageLines(lines);
}

void TWorkForm::showMessageLines(const std::vector<std::string> &lines)
{
    // front() needs at least one line, so an empty list clears the window instead.
    if (lines.empty()) {
        m_shell.showClearedMessageWindow();
        return;
    }
    m_shell.ShowMessageWindow(text(lines.front()));
    for (std::size_t n = 1; n < lines.size(); ++n)
        m_shell.AppendMessageWindow(text(lines[n]));
}

void TWorkForm::BitBtn13Click()
{
    showMessageLines(techniques::pulseCountHelp());
}

void TWorkForm::showContextHelp(techniques::HelpRegion region)
{
    const std::vector<std::string> lines = techniques::contextHelp(region);
    // Unlike showMessageLines, a region without text leaves the shell alone. Returning before
    // HelpBegin also keeps it paired with HelpEnd.
    if (lines.empty())
        return;
    m_shell.HelpBegin(text(lines.front()));
    for (std::size_t n = 1; n < lines.size(); ++n)
        m_shell.HelpAddLine(text(lines[n]));
    m_shell.HelpEnd();
}

int TWorkForm::rows() const
{
    return techniques::tableDataRows(static_cast<ModeKind>(m_selectedKind));
}

void TWorkForm::BitBtn35Click()
{
    techniques::EditorFields fields = collectFields();
    techniques::clearTable(fields, rows());
    showFields(fields);
    startBlink();
}

void TWorkForm::BitBtn36Click()
{
    // The durations go into a local copy, so on failure the copy is dropped and the widgets keep
    // their contents.
    techniques::EditorFields fields = collectFields();
    const Status set = techniques::setTableDurations(fields, rows(), Edit36->text().toStdString(),
            Edit37->text().toStdString(), regionalDecimalSeparator());
    if (set)
        showFields(fields);
    else
        ShowEditorWarning(text(set.message()), 2);
    startBlink();
}

void TWorkForm::spinClick(QLineEdit *field, techniques::CountField which, bool up)
{
    // The row count is that of the mode selected now, so the same field can step differently after
    // a mode change. On failure the field keeps its text.
    const Result<std::string> stepped = techniques::spinCount(
            field->text().toStdString(), which, up, rows(), regionalDecimalSeparator());
    if (!stepped) {
        ShowEditorWarning(text(stepped.message()), 2);
        return;
    }
    field->setText(text(*stepped));
}

void TWorkForm::rowSelectorClick(bool up)
{
    spinClick(Edit36, techniques::CountField::Edit36, up);
    // The number in Edit36 serves directly as grid row, since row 0 is the header: 3 selects the
    // third data row. currentColumn is -1 when no cell is current, and max turns that into column
    // 0.
    StringGrid1->setCurrentCell(Edit36->text().toInt(), std::max(0, StringGrid1->currentColumn()));
    StringGrid1->setFocus();
}

void TWorkForm::pulseCountsClick()
{
    Panel4->setFixedHeight(278);
    for (QLineEdit *edit : {Edit34, Edit35}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, QColor(255, 158, 0));
        edit->setPalette(palette);
    }
    LayoutEditorPanels();
}

void TWorkForm::SpeedButton13Click()
{
    // The height itself records the state, so this toggle also follows changes made by
    // pulseCountsClick and modeEntryDblClick.
    if (Panel4->height() <= 32) {
        Panel4->setFixedHeight(278);
        Panel17->show();
    } else {
        Panel4->setFixedHeight(32);
    }
    LayoutEditorPanels();
}

void TWorkForm::SpeedButton14Click()
{
    if (Panel3->height() <= 32)
        ShowInstrumentOptions();
    else
        Panel3->setFixedHeight(32);
    LayoutEditorPanels();
}

void TWorkForm::Chart1Click()
{
    // Read before the resize, because both the new height and the visibility of Panel17 depend on
    // the old state.
    const bool collapsed = Chart1->height() <= 32;
    Chart1->setFixedHeight(collapsed ? 185 : 32);
    Panel17->setVisible(collapsed);
    LayoutEditorPanels();
}

void TWorkForm::modeEntryDblClick(techniques::ModeKind kind)
{
    // Panel3 alone decides the direction for all three. If it is at 32 while Panel4 is already at
    // 278, everything opens; if it is taller, everything collapses, whatever the others were.
    if (Panel3->height() <= 32) {
        ShowInstrumentOptions();
        Panel4->setFixedHeight(278);
        Chart1->setFixedHeight(185);
        Panel17->show();
    } else {
        Panel3->setFixedHeight(32);
        Panel4->setFixedHeight(32);
        Chart1->setFixedHeight(32);
    }
    LayoutEditorPanels();
    const bool table = kind == ModeKind::ArbitraryChrono || kind == ModeKind::ArbitraryPulse;
    auto smallTable = [this] {
        StringGrid1->setFixedHeight(169);
        Panel9->setFixedHeight(205);
        LayoutEditorPanels();
    };
    if (table)
        smallTable();
    // Table modes get the small heights both before and after this call, so they hold at the end
    // even if SelectMode resizes these widgets.
    SelectMode(modeEntry(kind)->text());
    if (table)
        smallTable();
}

// Call once, after the widgets exist: the connections are not unique, so a second call would make
// one click run its handler twice, and a panel toggle would undo itself.
void TWorkForm::connectHelpHandlers()
{
    using techniques::DescriptionPanel;
    const std::pair<QPushButton *, DescriptionPanel> descriptions[] = {
            {BitBtn26, DescriptionPanel::Stationary}, {BitBtn27, DescriptionPanel::Steps},
            {BitBtn28, DescriptionPanel::LinearSweep}, {BitBtn25, DescriptionPanel::CyclicSweeps},
            {BitBtn30, DescriptionPanel::Table}, {BitBtn29, DescriptionPanel::Impedance}};
    // The init capture copies the value into the lambda, which outlives the local array that panel
    // refers to.
    for (const auto &[button, panel] : descriptions)
        connect(button, &QPushButton::clicked, this,
                [this, shown = panel] { showDescription(shown); });
    connect(BitBtn13, &QPushButton::clicked, this, &TWorkForm::BitBtn13Click);

    using techniques::HelpRegion;
    const std::pair<QWidget *, HelpRegion> regions[] = {{this, HelpRegion::Window},
            {ListBox1, HelpRegion::ListBox1}, {Panel11, HelpRegion::Panel11},
            {Panel1, HelpRegion::Panel1}, {Chart1, HelpRegion::Chart1},
            {Panel2, HelpRegion::Panel2}, {BitBtn1, HelpRegion::BitBtn1},
            {Panel8, HelpRegion::Panel8}, {Panel5, HelpRegion::Panel5},
            {Panel6, HelpRegion::Panel6}, {Panel7, HelpRegion::Panel7},
            {Panel9, HelpRegion::Panel9}, {Panel10, HelpRegion::Panel10},
            {Panel3, HelpRegion::Panel3}, {Panel4, HelpRegion::Panel4},
            {Edit28, HelpRegion::Edit28}, {Label48, HelpRegion::Label48},
            {StringGrid1->viewport(), HelpRegion::StringGrid1}, {BitBtn31, HelpRegion::BitBtn31}};
    // The grid is watched through its viewport, because that is the widget of a scroll area that
    // receives mouse events over the cells.
    for (const auto &[widget, region] : regions)
        widget->installEventFilter(new EventHook(
                QEvent::Enter, [this, r = region] { showContextHelp(r); }, widget));

    // setItemDelegate does not take ownership, so the grid is given as parent to delete the
    // delegate.
    StringGrid1->setItemDelegate(new MarkedCells(m_tableMarks, StringGrid1));
    connect(BitBtn35, &QPushButton::clicked, this, &TWorkForm::BitBtn35Click);
    connect(BitBtn36, &QPushButton::clicked, this, &TWorkForm::BitBtn36Click);
    connect(SpeedButton[11], &QPushButton::clicked, this, [this] { rowSelectorClick(true); });
    connect(SpeedButton[12], &QPushButton::clicked, this, [this] { rowSelectorClick(false); });

    using techniques::CountField;
    const std::tuple<int, QLineEdit *, CountField> spins[] = {{1, Edit25, CountField::Edit25},
            {3, Edit27, CountField::Edit27}, {5, Edit19, CountField::Edit19},
            {7, Edit33, CountField::Edit33}, {9, Edit23, CountField::Edit23}};
    // The number is the up button and the next one its down button: 1 and 2 step Edit25, 9 and 10
    // step Edit23. Buttons 11 and 12 belong to the row selector.
    for (const auto &[up, field, which] : spins) {
        connect(SpeedButton[static_cast<std::size_t>(up)], &QPushButton::clicked, this,
                [this, f = field, w = which] { spinClick(f, w, true); });
        connect(SpeedButton[static_cast<std::size_t>(up + 1)], &QPushButton::clicked, this,
                [this, f = field, w = which] { spinClick(f, w, false); });
    }

    // A reference list ticks its box exactly for "Отн. Е Р.Ц."; the box's own handler then
    // refreshes the captions. The window library's click runs on a change from code too.
    for (const auto &[box, combo, member] : referenceBindings()) {
        // activated reports a user's choice even if the entry stays the same, while toggled needs
        // a change of the tick. Moving between two entries other than index 1 leaves the box
        // unticked, so startBlink is called here as well.
        connect(combo, &QComboBox::activated, this, [this, b = box](int index) {
            b->setChecked(index == 1);
            startBlink();
        });
        connect(box, &QCheckBox::toggled, this, [this] {
            startBlink();
            // m_updating holds back the caption refresh while the form is being updated from code;
            // the blink still starts.
            if (!m_updating)
                UpdateModeCaptions();
        });
    }
    connect(CheckBox22, &QCheckBox::toggled, this, [this] {
        startBlink();
        if (!m_updating)
            UpdateModeCaptions();
    });

    connect(SpeedButton13, &QPushButton::clicked, this, &TWorkForm::SpeedButton13Click);
    connect(SpeedButton14, &QPushButton::clicked, this, &TWorkForm::SpeedButton14Click);
    connect(Chart1, &QCustomPlot::mousePress, this, &TWorkForm::Chart1Click);
    connect(BitBtn33, &QPushButton::clicked, this, &TWorkForm::pulseCountsClick);
    connect(BitBtn32, &QPushButton::clicked, this, &TWorkForm::pulseCountsClick);
    for (int k = 1; k <= techniques::ModeKindCount; ++k) {
        const auto kind = static_cast<ModeKind>(k);
        QLineEdit *entry = modeEntry(kind);
        entry->installEventFilter(new EventHook(
                QEvent::MouseButtonDblClick, [this, kind] { modeEntryDblClick(kind); }, entry));
    }
    connect(CheckBox6, &QCheckBox::clicked, this, [this] { reportFailure(ForecastMode()); });
    // click() toggles the box and emits clicked, so a label acts like the box itself; setChecked
    // would not emit clicked and ForecastMode would not run.
    for (QLabel *label : {Label95, Label96})
        label->installEventFilter(new EventHook(
                QEvent::MouseButtonRelease, [this] { CheckBox6->click(); }, label));
    connect(BitBtn31, &QPushButton::clicked, this, [this] { Edit28->setText(u"0"_s); });
    for (QRadioButton *radio : {RadioButton1, RadioButton2})
        radio->installEventFilter(new EventHook(
                QEvent::MouseButtonPress,
                [this, radio] {
                    // The filter sees the press before the button handles it, so isChecked still
                    // gives the old state, and pressing the chosen button starts no blink.
                    if (!radio->isChecked())
                        startBlink();
                },
                radio));
    connect(CheckBox20, &QCheckBox::clicked, this, &TWorkForm::startBlink);
}

} // namespace ovalis::ui
