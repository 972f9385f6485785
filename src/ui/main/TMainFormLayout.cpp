/*
 * Builds the channel and view-size buttons of the main window and places its widgets by pixel
 * coordinates. ProcessingView chooses between a strip 100 pixels high and the measuring layout,
 * and FullMainView chooses the tall or the compact form of the latter. ArrangeMainLayout sets the
 * heights of the table and the window and stacks the panels under the table, calling
 * placeChannelTable for the widths. LayoutMultiChannel and LayoutSingleChannel decide which
 * controls show and where they sit across the window. The view-size handlers set their flag first
 * and then call ArrangeMainLayout, which reads it.
 */
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/PlanWindow.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/StatusBar.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

void TMainForm::buildViewButtons(QWidget *central)
{
    Label23 =
            namedLabel(central, u"Label23"_s, u"Номер активного канала"_s, QRect(190, 42, 140, 16));
    // The caption keeps its whole width whatever the font; the channel or its warning, in two
    // lines, takes the rest up to the button's right edge.
    Label23->resize(std::max(Label23->sizeHint().width(), 140), 16);
    // With the caption at its minimum of 140 the channel label starts at 190 + 140 + 2 = 332 and
    // is 496 - 332 = 164 wide; a caption of 170 moves it to 362 and leaves 134.
    const int channelLeft = Label23->x() + Label23->width() + 2;
    Label25 = namedLabel(
            central, u"Label25"_s, u"1"_s, QRect(channelLeft, 38, 496 - channelLeft, 26));
    // Without wrapping, a long warning would stay on one line and be cut off at the right edge.
    Label25->setWordWrap(true);
    Label4 = namedLabel(central, u"Label4"_s, u"Папка автосохранения"_s, QRect(190, 64, 134, 16));
    Label5 = namedChild<ElidedLabel>(central, u"Label5"_s);
    Label5->setGeometry(326, 64, 108, 16);
    BitBtn53 = namedButton(central, u"BitBtn53"_s, u"Выбрать"_s, QRect(436, 61, 60, 22));

    auto small = [central](const QString &name, const QString &text, int left, int width,
                         const QString &hint) {
        QPushButton *widget = namedButton(central, name, text, QRect(left, 100, width, 25));
        widget->setToolTip(hint);
        return widget;
    };
    BitBtn51 = small(u"BitBtn51"_s, u"<"_s, 190, 26, u"Предыдущий активный канал"_s);
    BitBtn50 = small(u"BitBtn50"_s, u">"_s, 218, 26, u"Следующий активный канал"_s);
    BitBtn48 = small(u"BitBtn48"_s, u"Один"_s, 252, 50,
            u"Показать только активный канал и его осциллограммы"_s);
    BitBtn49 = small(u"BitBtn49"_s, u"Все"_s, 304, 50, u"Показать все каналы"_s);
    BitBtn25 = small(u"BitBtn25"_s, u"Сжато"_s, 380, 56,
            u"Выводить информацию сжато по вертикали (минимальный размер основного окна)"_s);
    BitBtn26 = small(u"BitBtn26"_s, u"Полно"_s, 438, 56,
            u"Выводить информации полностью (максимальный размер основного окна по вертикали)"_s);
    connect(BitBtn48, &QPushButton::clicked, this, &TMainForm::BitBtn48Click);
    connect(BitBtn49, &QPushButton::clicked, this, &TMainForm::BitBtn49Click);
    connect(BitBtn50, &QPushButton::clicked, this, &TMainForm::BitBtn50Click);
    connect(BitBtn51, &QPushButton::clicked, this, &TMainForm::BitBtn51Click);
    connect(BitBtn25, &QPushButton::clicked, this, &TMainForm::BitBtn25Click);
    connect(BitBtn26, &QPushButton::clicked, this, &TMainForm::BitBtn26Click);
}

void TMainForm::ArrangeMainLayout()
{
    if (ProcessingView == 0) {
        // The table's height must be set before y is taken from it below, since everything under
        // the table hangs from its bottom edge.
        StringGrid1->resize(StringGrid1->width(), FullMainView == 1 ? 325 : 161);
        placeChannelTable();
        int y = StringGrid1->y() + StringGrid1->height() + 8;
        for (QWidget *below : {static_cast<QWidget *>(Memo1), static_cast<QWidget *>(Panel1),
                     static_cast<QWidget *>(Panel2)})
            below->move(below->x(), y);
        // Panel1 counts here even when LayoutSingleChannel has hidden it, because a hidden widget
        // keeps its geometry.
        int height = y + Panel1->height() + 8 + StatusBar1->height() + 8 + 39;
        // Equal limits pin the height and leave only the width to the user. Both are set before
        // the resize, because limits left from another view, such as the 100 of processing, would
        // clamp it.
        setMinimumHeight(height);
        setMaximumHeight(height);
        resize(width(), height);

        Panel4->resize(Panel4->width(), FullMainView == 1 ? 330 : 165);
        // The charts follow Panel4: 330 - 54 = 276 high in the full view, 165 - 54 = 111 in the
        // compact one.
        for (QCustomPlot *chart : {Chart1, Chart2})
            chart->resize(chart->width(), Panel4->height() - 54);
        Label21->move(Label21->x(), Panel4->height() - 70);
        Label22->move(Label22->x(), Panel4->height() - 70);

        int n = m_core.Config.CurrentRangeCount;
        int spacing = 12;
        // Spreads n labels so that the last one ends about 2 pixels above the chart's bottom. For
        // a chart of 276, labels 16 high and n = 9, the step is (276 - 4 - 16) / 8 = 32, so the
        // last label runs from 258 to 274. Fewer than two ranges keep the step of 12, which avoids
        // dividing by zero.
        if (n >= 2)
            spacing = static_cast<int>(std::nearbyint(
                    static_cast<double>(Chart2->height() - 4 - CurrentRangeLabels[0]->height())
                    / (n - 1)));
        int top = 2;
        for (QLabel *range : CurrentRangeLabels) {
            range->move(range->x(), top);
            top += spacing;
        }
        setMinimumHeight(this->height());
        setMaximumHeight(this->height());
    } else {
        // Only the window's height changes here; the table and panels keep their measuring
        // geometry until the next call with ProcessingView at 0.
        setMinimumHeight(100);
        setMaximumHeight(100);
        resize(width(), 100);
    }
    // Panel3 is kept level with Panel2, whose row may just have moved; its horizontal place comes
    // from the channel layouts.
    Panel3->move(Panel3->x(), Panel2->y());
    Shape1->resize(Shape1->width(), 1);
    // Shape1 is a line one pixel high at the middle of Chart2. Its height is set first because the
    // position is derived from it: 276 / 2 - 1 + 1 = 138.
    Shape1->move(Shape1->x(), Chart2->height() / 2 - Shape1->height() + 1);
}

void TMainForm::placeChannelTable()
{
    const bool compact = FullMainView == 0;
    StringGrid1->setVerticalScrollBarPolicy(
            compact ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The full view has no scroll bar, so rows scrolled out of sight in the compact view are
    // brought back before it goes.
    if (!compact)
        StringGrid1->scrollToTop();
    const int bar = compact ? StringGrid1->verticalScrollBar()->sizeHint().width() : 0;
    const int panelLeft = mainform::ColumnPitch * 2 + 1;
    const int panelWidth = 699 - panelLeft - 2;
    // isHidden tells whether Panel4 itself was hidden, so the test also works before the main
    // window is first shown, when isVisible would still be false.
    if (SingleChannelView == 1 && !Panel4->isHidden()) {
        // The oscillograms move right by the bar's width, and the window widens to keep them.
        StringGrid1->resize(panelLeft + StringGrid1->frameWidth() + bar, StringGrid1->height());
        Panel4->move(panelLeft + bar, Panel4->y());
    } else {
        StringGrid1->resize(699, StringGrid1->height());
        Panel4->move(panelLeft, Panel4->y());
    }
    // With Panel4 at panelLeft the sum is exactly 699; a bar of 17 moves the panel and makes it
    // 716.
    const int minimum = std::max(699, Panel4->x() + panelWidth + 2);
    if (minimum != minimumWidth()) {
        // A window at its narrowest stays so; one the user widened keeps its width.
        const bool narrowest = width() == minimumWidth();
        // The comparison above must come before the new minimum is set, since raising the minimum
        // can widen the window by itself. Lowering it, say from 716 to 699, never narrows the
        // window, hence the explicit resize.
        setMinimumWidth(minimum);
        if (narrowest)
            resize(minimum, height());
    }
}

void TMainForm::setMultiChannelControlsVisible(bool visible)
{
    m_peers.Live->setChannelChoiceVisible(visible);
    for (QWidget *control : {static_cast<QWidget *>(Label23), static_cast<QWidget *>(Label25),
                 static_cast<QWidget *>(BitBtn50), static_cast<QWidget *>(BitBtn51),
                 static_cast<QWidget *>(BitBtn48), static_cast<QWidget *>(BitBtn49)})
        control->setVisible(visible);
    // A layout arranged while no instrument is connected has no channel to step to.
    const bool connected = m_core.State.LinkUp.load() == 1;
    BitBtn50->setEnabled(visible && connected);
    BitBtn51->setEnabled(visible && connected);
}

// Undoes each change LayoutSingleChannel makes to the shared widgets, so the two can be called in
// turn. The y of Memo1 is kept, because ArrangeMainLayout sets it.
void TMainForm::LayoutMultiChannel()
{
    setMultiChannelControlsVisible(true);
    Label4->move(Label4->x(), 64);
    Label5->move(Label5->x(), 64);
    BitBtn53->move(BitBtn53->x(), 61);
    Panel10->hide();

    Memo1->setGeometry(248, Memo1->y(), 437, 113);
    Panel1->show();
    // The buttons fill the width: three of 33 at 8, 48 and 88 end at 121, leaving 8 pixels on the
    // right of 129.
    Panel2->resize(129, Panel2->height());
    for (QPushButton *run : {BitBtn11, BitBtn15, BitBtn12, BitBtn43, BitBtn14, BitBtn13})
        run->resize(33, 33);
    for (QPushButton *run : {BitBtn15, BitBtn14})
        run->move(48, run->y());
    for (QPushButton *run : {BitBtn12, BitBtn13})
        run->move(88, run->y());
    for (QPushButton *run : {BitBtn11, BitBtn43})
        run->move(8, run->y());
    Label2->show();
    Label28->show();
    // Both rows are measured up from the panel's bottom: 39 leaves 6 pixels under a button of 33,
    // and 76 leaves 4 between the rows.
    for (QPushButton *run : {BitBtn11, BitBtn15, BitBtn12})
        run->move(run->x(), Panel2->height() - 39);
    BitBtn6->move(BitBtn6->x(), Panel2->height() - 39);
    for (QPushButton *run : {BitBtn43, BitBtn14, BitBtn13})
        run->move(run->x(), Panel2->height() - 76);
    BitBtn7->move(BitBtn7->x(), Panel2->height() - 76);
    BitBtn6->resize(BitBtn6->width(), 33);
    BitBtn7->resize(BitBtn7->width(), 33);
    Label2->move(Label2->x(), 3);
    Label1->move(Label1->x(), 3);
    Label28->move(Label28->x(), 18);
    Label29->move(Label29->x(), 18);

    Panel3->hide();
    if (m_core.Config.OnTheFlyControl == 1) {
        Panel3->move(Panel1->x() + Panel1->width() + 8, Panel2->y());
        Panel3->show();
        Memo1->move(Panel3->x() + Panel3->width() + 8, Memo1->y());
        // 429 is the full width of 437 less the 8-pixel gap, so when Panel3 starts at 248 the memo
        // still ends at 685.
        Memo1->resize(429 - Panel3->width(), Memo1->height());
    }
}

void TMainForm::LayoutSingleChannel()
{
    // The live window is narrowed to the active channel before the controls for choosing another
    // one disappear.
    m_peers.Live->showActiveChannelOnly();
    setMultiChannelControlsVisible(false);
    Label4->move(Label4->x(), 75);
    Label5->move(Label5->x(), 75);
    BitBtn53->move(BitBtn53->x(), 72);
    Panel10->show();
    Panel10->raise();

    Memo1->setGeometry(167, Memo1->y(), 514, 113);
    Panel1->hide();
    Panel2->resize(151, Panel2->height());
    // With Panel1 gone the buttons grow to 40 by 44, in columns 47 apart and in rows at the fixed
    // heights 8 and 60.
    for (QPushButton *run : {BitBtn11, BitBtn15, BitBtn12, BitBtn43, BitBtn14, BitBtn13})
        run->resize(40, 44);
    for (QPushButton *run : {BitBtn15, BitBtn14})
        run->move(55, run->y());
    for (QPushButton *run : {BitBtn12, BitBtn13})
        run->move(102, run->y());
    for (QPushButton *run : {BitBtn11, BitBtn43})
        run->move(8, run->y());
    for (QPushButton *run : {BitBtn11, BitBtn15, BitBtn12})
        run->move(run->x(), 8);
    for (QPushButton *run : {BitBtn43, BitBtn14, BitBtn13})
        run->move(run->x(), 60);
    Label2->hide();
    Label28->hide();

    Panel3->hide();
    if (m_core.Config.OnTheFlyControl == 1) {
        Panel3->move(Panel2->x() + Panel2->width() + 8, Panel2->y());
        Panel3->show();
        Memo1->move(Panel3->x() + Panel3->width() + 8, Memo1->y());
        // The same sum as in the multichannel layout: 514 - 8 = 506, which keeps the right edge at
        // 681 when Panel3 starts at 167.
        Memo1->resize(506 - Panel3->width(), Memo1->height());
    }
}

void TMainForm::BitBtn26Click()
{
    FullMainView = 1;
    ArrangeMainLayout();
}

void TMainForm::BitBtn25Click()
{
    FullMainView = 0;
    // Graphs 2 and 3 must already exist on Chart2. Their points are dropped for good, as
    // BitBtn26Click only changes the size, and the replot is needed because clearing data does not
    // redraw the chart.
    Chart2->graph(2)->data()->clear();
    Chart2->graph(3)->data()->clear();
    Chart2->replot();
    ArrangeMainLayout();
}

void TMainForm::N21Click()
{
    // Goes through the normal close event, just like the window's own close button.
    close();
}

} // namespace ovalis::ui
