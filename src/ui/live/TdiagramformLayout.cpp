/*
 * Connects the controls of the diagram form and lays out its panels, toolbar, report table and
 * chart buttons. Handlers change widget state and then ask for a redraw; those that change what is
 * shown call ArrangePanels first. Layout depends on order: alignPanels has to settle the sizes
 * before PlaceChartButtons reads them, and both ArrangePanels and ArrangeToolbar end that way. The
 * report table and the cycle and step fields follow each other, with the row number serving as the
 * cycle or step number. FormShow sets up units, headings and layout when the form appears.
 */
#include "core/common/NumericHelpers.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/settings/SetupFile.h"
#include "ui/live/Tdiagramform.h"
#include "ui/shell/MainWindowView.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/TPopupform.h"

#include <QCursor>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    /// Paints the report table's cells: striped rows, the current row light blue, navy text.
    class ReportCellPainter : public QStyledItemDelegate
    {
    public:
        // The table is also the delegate's parent, so Qt deletes the delegate with it and m_grid
        // can't outlive its target.
        explicit ReportCellPainter(QTableWidget *grid) : QStyledItemDelegate(grid), m_grid(grid) { }

        void paint(QPainter *painter, const QStyleOptionViewItem &option,
                const QModelIndex &index) const override
        {
            const int row = index.row();
            const int column = index.column();
            const QString text = index.data().toString();
            // Row 0 and column 0 hold headings as ordinary cells and keep the default look. The
            // charge heading in column 2 is then drawn once more in blue, the colour its entry has
            // in ComboBox3.
            if (row == 0 || column == 0) {
                QStyledItemDelegate::paint(painter, option, index);
                if (row == 0 && column == 2) {
                    painter->setPen(QColor(0, 0, 255));
                    painter->drawText(
                            option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
                }
                return;
            }
            // Odd rows are white and even rows light grey. The current row is tested afterwards so
            // that its colour wins over the stripe.
            QColor background = row % 2 == 1 ? QColor(255, 255, 255) : QColor(245, 245, 249);
            if (row == m_grid->currentRow())
                background = QColor(166, 202, 240);
            painter->fillRect(option.rect, background);
            painter->setPen(QColor(0, 0, 128));
            painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        }

    private:
        QTableWidget *m_grid;
    };

    /// The typed number of a field, or nothing when it holds none.
    std::optional<int> fieldNumber(const QLineEdit *edit)
    {
        // The conversion throws on text it can't read, and an empty or half-typed field is normal
        // while the user edits. Returning nothing lets the handlers simply leave the selection
        // alone.
        try {
            return common::CleanStrToInt(edit->text().toStdString());
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }

} // namespace

// Meant to run once, after the widgets exist: a second call would attach the lambdas again and run
// each of them twice per signal.
void Tdiagramform::connectHandlers()
{
    for (QRadioButton *type : {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5,
                 RadioButton6, RadioButton24, RadioButton18, RadioButton19, RadioButton20,
                 RadioButton21, RadioButton22, RadioButton23, RadioButton25, RadioButton13,
                 RadioButton14, RadioButton15, RadioButton16, RadioButton17})
        connect(type, &QRadioButton::toggled, this, [this](bool on) {
            // A choice toggles two buttons, one off and one on; reacting to the one going on gives
            // a single request.
            if (on)
                requestRedraw();
        });
    for (QCheckBox *view : {CheckBox9, CheckBox10, CheckBox29, CheckBox30})
        connect(view, &QCheckBox::toggled, this, &Tdiagramform::requestRedraw);
    // Channels count from 1, and CheckBox is indexed by channel number.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        connect(CheckBox[ch], &QCheckBox::toggled, this, &Tdiagramform::channelBoxClicked);
    for (QComboBox *setting : {ComboBoxEx1, ComboBox1, ComboBox4})
        connect(setting, &QComboBox::activated, this, &Tdiagramform::requestRedraw);
    // The main window's channel table is repainted too, so that it doesn't keep the old colour.
    for (TColorBox *box : {ColorBox1, ColorBox2, ColorBox3, ColorBox4})
        connect(box, &QComboBox::activated, this, [this] {
            requestRedraw();
            m_peers.Main->repaintChannelTable();
        });
    // Clearing the check box is what keeps the panel closed, because ArrangePanels sets the
    // visibility of Panel2 from it. BitBtn4 does the same with Panel3 and CheckBox14.
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        Panel2->hide();
        CheckBox11->setChecked(false);
        requestRedraw();
    });
    connect(CheckBox11, &QCheckBox::toggled, this, [this] {
        ArrangePanels();
        ArrangeToolbar();
        m_core.State.Signals.RedrawRequested.store(1);
    });
    connect(CheckBox14, &QCheckBox::toggled, this, [this] {
        ArrangePanels();
        ArrangeToolbar();
        requestRedraw();
    });
    connect(BitBtn4, &QPushButton::clicked, this, [this] {
        Panel3->hide();
        CheckBox14->setChecked(false);
        requestRedraw();
        setFieldColour(Edit5, Qt::white);
        setFieldColour(Edit6, Qt::white);
    });
    // Centres Panel4 over the table, shifted by the heading column, before toggling it; raise puts
    // it above its siblings.
    connect(BitBtn5, &QPushButton::clicked, this, [this] {
        Panel4->move(StringGrid1->columnWidth(0) + (StringGrid1->width() - Panel4->width()) / 2,
                Panel4->y());
        Panel4->setVisible(!Panel4->isVisible());
        Panel4->raise();
        setFieldColour(Edit5, Qt::white);
        setFieldColour(Edit6, Qt::white);
    });
    connect(CheckBox27, &QCheckBox::toggled, this, &Tdiagramform::ApplyActiveChannelOnly);
    // The box at position k controls flag k, so the two arrays must keep the same order. The index
    // is captured by value because the loop variable is gone when the signal arrives.
    for (std::size_t k = 0; k < ReportColumnBoxes.size(); ++k)
        connect(ReportColumnBoxes[k], &QCheckBox::toggled, this, [this, k](bool on) {
            LiveReportColumnFlags[k] = on ? 1 : 0;
            SetReportColumnWidths();
        });
    connect(StringGrid1, &QTableWidget::cellClicked, this,
            [this](int row, int) { reportCellClicked(row); });
    // The delegate colours a whole row, while Qt repaints only the two cells whose current state
    // changed, so the full viewport is refreshed.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this] { StringGrid1->viewport()->update(); });
    StringGrid1->setItemDelegate(new ReportCellPainter(StringGrid1));
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QTableWidget::customContextMenuRequested, this, [this](QPoint at) {
        // columnAt gives -1 beyond the last column, and 0 is the heading column; neither opens the
        // popup.
        const int column = StringGrid1->columnAt(at.x());
        if (column <= 0)
            return;
        TPopupform &popup = *m_peers.Popup;
        popup.ShowMessage = [this](const QString &text) { m_shell.ShowMessageWindow(text); };
        // A cell that was never filled has no item, hence the fallback to an empty caption.
        const QTableWidgetItem *caption = StringGrid1->item(0, column);
        popup.openFor(1, tableRows(*StringGrid1), static_cast<std::uint8_t>(column), u"Столбец:"_s,
                caption ? caption->text() : QString(), QCursor::pos());
    });
    connect(Edit1, &QLineEdit::textChanged, this, &Tdiagramform::cycleFieldChanged);
    connect(Edit3, &QLineEdit::textChanged, this, &Tdiagramform::cycleFieldChanged);
    connect(Edit2, &QLineEdit::textChanged, this, &Tdiagramform::stepFieldChanged);
    connect(Edit4, &QLineEdit::textChanged, this, &Tdiagramform::stepFieldChanged);
    connect(RadioButton9, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rowsChoiceClicked(true);
    });
    connect(RadioButton10, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rowsChoiceClicked(false);
    });
    connect(RadioButton11, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        ArrangePanels();
        requestRedraw();
    });
    connect(RadioButton12, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        // The histogram stands in diagram 1's place, so it brings the DC view back.
        if (m_core.State.AcMode.load() == 1) {
            Panel7->hide();
            BitBtn12->show();
            Chart3->hide();
            // Must be cleared before ArrangePanels runs: while it is 1, that method checks
            // RadioButton11 again and would undo the choice of the histogram.
            m_core.State.AcMode.store(0);
        }
        ArrangePanels();
        requestRedraw();
    });
    connect(BitBtn23, &QPushButton::clicked, this, [this] {
        ArrangePanels();
        m_core.State.Signals.RedrawRequested.store(1);
    });
}

void Tdiagramform::channelBoxClicked()
{
    requestRedraw();
}

// Writes the clicked row number into the cycle field or the step field, depending on RadioButton9:
// row 5 gives the text 5. The text change already selects the row through the field's handler; the
// explicit call then puts the selection in column 1.
void Tdiagramform::reportCellClicked(int row)
{
    (RadioButton9->isChecked() ? Edit1 : Edit2)->setText(QString::number(row));
    StringGrid1->setCurrentCell(row, 1);
    requestRedraw();
}

// Moves the table selection to the typed cycle while rows stand for cycles. Row 0 is the heading,
// so a table of 11 rows accepts 1 to 10 and other numbers are ignored. The current column is kept
// and no redraw is asked for.
void Tdiagramform::cycleFieldChanged()
{
    const std::optional<int> value = fieldNumber(Edit1);
    if (value && RadioButton9->isChecked() && *value >= 1 && *value < StringGrid1->rowCount())
        StringGrid1->setCurrentCell(*value, StringGrid1->currentColumn());
}

// The counterpart for steps: it acts on Edit2, and only while RadioButton10 is checked.
void Tdiagramform::stepFieldChanged()
{
    const std::optional<int> value = fieldNumber(Edit2);
    if (value && RadioButton10->isChecked() && *value >= 1 && *value < StringGrid1->rowCount())
        StringGrid1->setCurrentCell(*value, StringGrid1->currentColumn());
}

// Runs when the rows change their meaning between cycles and steps, and selects the row named by
// the matching field. A missing or out-of-range number leaves the selection as it was, but the
// redraw is still requested.
void Tdiagramform::rowsChoiceClicked(bool cycles)
{
    const std::optional<int> value = fieldNumber(cycles ? Edit1 : Edit2);
    const int rows = StringGrid1->rowCount();
    if (value && *value >= 1 && *value < rows)
        StringGrid1->setCurrentCell(
                (cycles ? RadioButton9 : RadioButton10)->isChecked() ? *value : rows - 1, 1);
    requestRedraw();
}

void Tdiagramform::FormShow()
{
    m_peers.Popup->hide();
    const auto lines = settings::ReadSetupFile(m_shell.setupFilePath());
    // A failed read shows its message and ends the method before units, headings or layout are
    // touched.
    if (!lines) {
        m_shell.ShowMessageWindow(QString::fromStdString(lines.message()));
        return;
    }
    using settings::UnitKind;
    // The index found for a unit goes straight to the list, so the list entries must stand in the
    // order the settings module uses.
    auto choose = [&](QComboBox *list, UnitKind kind, std::size_t line) {
        list->setCurrentIndex(settings::unitIndexOrStandard(kind, (*lines)[line]));
    };
    choose(ComboBox7, UnitKind::Potential, settings::SetupLine::PotentialUnit);
    choose(ComboBox9, UnitKind::Current, settings::SetupLine::CurrentUnit);
    choose(ComboBox10, UnitKind::Time, settings::SetupLine::TimeUnit);
    choose(ComboBox11, UnitKind::Charge, settings::SetupLine::ChargeUnit);
    choose(ComboBox12, UnitKind::Impedance, settings::SetupLine::ImpedanceUnit);

    Panel7->move(1, Panel7->y());
    const QStringList header = {u"Цикл"_s, u"Физ. цикл"_s, u"Заряд, мкКл"_s, u"E РЦ до, мкВ"_s,
            u"E РЦ посл, мкВ"_s, u"Е уст. мкВ"_s, u"I уст. мкВ"_s, u"Развертка мкВ/с"_s,
            u"Точек DC / AC"_s, u"Время, с. / всего"_s, u"Режим прибора"_s, u"Режим работы"_s,
            u"E-стационарный"_s, u"I-стационарный"_s, u"P-стационарная"_s, u"Завершение"_s};
    // The table owns its items and deletes the one it replaces, so showing the form again leaks
    // nothing.
    for (int column = 0; column < header.size(); ++column)
        StringGrid1->setItem(0, column, new QTableWidgetItem(header[column]));
    Panel3->setVisible(CheckBox14->isChecked());
    StringGrid1->setColumnWidth(0, 40);
    requestRedraw();
    SetReportColumnWidths();
    Panel7->move(Panel7->x(), RadioButton1->y());
    const QStringList info = {u"Шаг"_s, u"Цикл пр/физ"_s, u"Заряд"_s, u"Мощность"_s, u"Время"_s,
            u"Тип работы"_s, u"Частота"_s, u"Re"_s, u"Im"_s};
    for (int row = 0; row < info.size(); ++row) {
        StringGrid2->setItem(row, 0, new QTableWidgetItem(info[row]));
        // The value column gets empty items because item() returns null for a cell that was never
        // set.
        StringGrid2->setItem(row, 1, new QTableWidgetItem(QString()));
    }
    Label19->setText(u"0"_s);
    Label20->setText(u"0"_s);
    // A starting value only: ArrangePanels soon replaces it with half the free width when
    // CheckBox28 is on, otherwise with 0.
    m_panel101Width = 100;
    ArrangePanels();
    ArrangeToolbar();
}

// Switching on disables the channel boxes and ticks just the active one: with channel 3 active
// only box 3 stays ticked. Switching off enables them again but doesn't bring back the earlier
// ticks.
void Tdiagramform::ApplyActiveChannelOnly()
{
    const bool only = CheckBox27->isChecked();
    const int active = m_core.State.ActiveChannel.load();
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        CheckBox[ch]->setEnabled(!only);
        // Each box whose state really changes emits toggled and so requests a redraw.
        if (only)
            CheckBox[ch]->setChecked(ch == active);
    }
    // Panel10 goes below SpeedButton13, or below CheckBox9 when that button is hidden. An anchor
    // at y 40 with height 20 puts it at 69 or 71 respectively.
    const bool buttons = SpeedButton13->isVisibleTo(this);
    const QWidget *anchor = buttons ? static_cast<QWidget *>(SpeedButton13) : CheckBox9;
    Panel10->move(Panel10->x(), anchor->y() + anchor->height() + (buttons ? 9 : 11));
}

// Half of what remains beside Panel1 and the settings: a form 1200 wide with 200 and 100 taken
// gives 450.
int Tdiagramform::halfWidth() const
{
    return (width() - Panel1->width() - settingsWidth()) / 2;
}

// Derives the visibility of panels and charts from the check boxes and radio buttons, so those are
// the state to change; showing a widget directly is undone by the next call.
void Tdiagramform::ArrangePanels()
{
    Panel2->setVisible(CheckBox11->isChecked());
    alignPanels();
    const int h = halfWidth();
    if (Panel2->isVisibleTo(this) && Panel100->width() < Panel2->width() + 200)
        m_panel101Width = h;
    Panel3->setVisible(CheckBox14->isChecked());
    m_panel101Width = CheckBox28->isChecked() ? h : 0;
    // With AcMode at 1 the histogram can't stay chosen. If this changes the button, its handler
    // calls ArrangePanels again, but the nested call finds it checked already and emits nothing,
    // so the recursion ends there.
    if (m_core.State.AcMode.load() == 1) {
        RadioButton11->setChecked(true);
    } else {
        Chart1->setVisible(RadioButton11->isChecked());
        Chart2->setVisible(RadioButton12->isChecked());
    }
    if (RadioButton12->isChecked()) {
        Chart2->show();
        Chart1->hide();
    }
    // Applies the new width and visibility, so that the buttons are placed by the final chart
    // sizes.
    alignPanels();
    PlaceChartButtons();
}

// Lays the toolbar out from right to left, then fits the report table and its buttons to the width
// of Panel3.
void Tdiagramform::ArrangeToolbar()
{
    const int bar = Panel14->width();
    // The y of BitBtn23 doubles as its right margin and as part of the spacing. With a bar of 600,
    // buttons 30 wide and y 4, it lands at 566 and the next one at 566 - 42 = 524.
    const int spacing = BitBtn23->y() + 8;
    int left = bar - BitBtn23->width() - BitBtn23->y();
    BitBtn23->move(left, BitBtn23->y());
    for (QPushButton *button : {BitBtn20, BitBtn21, BitBtn26}) {
        left -= button->width() + spacing;
        button->move(left, button->y());
    }
    alignPanels();
    // If either side is narrower than 200 while Panel101 is open, the space is split in half. A
    // width of 0 means closed and is left alone. The alignment before makes the widths current,
    // and the one after applies the change.
    if ((Panel100->width() < 200 || Panel101->width() < 200) && Panel101->width() > 0)
        m_panel101Width = halfWidth();
    alignPanels();

    // Keeps 38 pixels free of the table's width for the column of buttons, which start 28 from the
    // right edge.
    const int gridWidth = Panel3->width() - 38;
    StringGrid1->resize(gridWidth, StringGrid1->height());
    for (QPushButton *button : {BitBtn4, BitBtn5, BitBtn10})
        button->move(Panel3->width() - 28, button->y());
    Panel4->move(StringGrid1->columnWidth(0) + (gridWidth - Panel4->width()) / 2, 48);
    Label13->move(StringGrid1->x() + (gridWidth - Label13->width()) / 2, Label13->y());
    SetReportColumnWidths();

    BitBtn11->move(Panel6->width() - 27, BitBtn11->y());
    update();
    PlaceChartButtons();
}

// Positions the buttons that float over the charts. Coordinates come from the current chart sizes,
// so it has to run again after each change of layout.
void Tdiagramform::PlaceChartButtons()
{
    // Puts a pair into the lower right corner with gaps of 2. On a 400 by 300 chart with buttons
    // of 20 by 20, the right one stands at 378, 278 and the left one at 356, 278.
    auto corner = [this](QCustomPlot *chart, int leftNumber, int rightNumber) {
        QToolButton *right = SpeedButtons[rightNumber];
        QToolButton *left = SpeedButtons[leftNumber];
        const int bottom = chart->height() - right->height() - 2;
        right->move(chart->width() - right->width() - 2, bottom);
        left->move(right->x() - left->width() - 2, bottom);
    };
    corner(Chart3, 3, 4);
    corner(Chart1, 7, 8);
    corner(Chart4, 18, 19);
    // The left-axis buttons stand above the bottom-axis ones.
    for (auto [chart, first] : {std::pair{Chart3, 1}, std::pair{Chart1, 5}, std::pair{Chart4, 16}})
        for (int k = 0; k < 2; ++k) {
            QToolButton *button = SpeedButtons[first + k];
            // Takes its place from the button two numbers higher, so 5 stands above 7 and 6 above
            // 8; the corner calls must therefore come first.
            const QToolButton *below = SpeedButtons[first + 2 + k];
            button->move(below->x(), below->y() - button->height() - 2);
        }
    auto right = [](QCustomPlot *chart, QWidget *button, int top) {
        button->move(chart->width() - button->width() - 2, top);
    };
    right(Chart1, SpeedButtons[20], 30);
    right(Chart3, SpeedButtons[22], 30);
    SpeedButtons[21]->move(2, 30);
    right(Chart2, SpeedButtons[27], 30);
    right(Chart2, SpeedButtons[28], 54);
    // The histogram panel covers the top of Chart2 across its full width and shares its
    // visibility. isVisibleTo answers correctly even while the form itself is still hidden.
    Panel6->setGeometry(Chart2->x(), 0, Chart2->width(), Panel6->height());
    Panel6->setVisible(Chart2->isVisibleTo(this));
    Panel6->raise();
    BitBtn11->move(Chart2->width() - BitBtn11->width() - 2, BitBtn11->y());
    for (auto [chart, print, picture] : {std::tuple{Chart1, BitBtn15, BitBtn17},
                 std::tuple{Chart3, BitBtn18, BitBtn16}, std::tuple{Chart4, BitBtn33, BitBtn34}}) {
        // Each button's own y also serves as its horizontal gap: on a chart 400 wide, a print
        // button 60 wide at y 4 goes to 336. The picture button is measured from it and so must
        // move second.
        print->move(chart->width() - print->width() - print->y(), print->y());
        picture->move(print->x() - picture->width() - picture->y(), picture->y());
    }
}

} // namespace ovalis::ui
