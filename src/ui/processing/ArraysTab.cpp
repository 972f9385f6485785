/*
 * Builds the page for averaging over arrays and runs its two operations on the open data.
 * `BitBtn86Click` turns the choices on the page into `ArrayAveragingSettings` and runs them as a
 * tool. `BitBtn93Click` ignores those choices and averages Re over the blocks for the active cycle
 * and step. Both make their change inside `changeWithUndo` under `UndoTab::Arrays`, the tab for
 * which `ArraysUndo` is registered, and both report through the host's messages and status bar.
 */
#include "ui/processing/ArraysTab.h"

#include "core/common/NumericHelpers.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ArrayAveraging.h"
#include "core/processing/tools/FiniteResult.h"
#include "ui/processing/ToolHost.h"
#include "ui/processing/ToolTabParts.h"
#include "ui/widgets/FormControls.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using namespace processing::tools;

ArraysTab::ArraysTab(ToolHost &host, QWidget *page) : m_host(host)
{
    RadioButton123 = placedControl<QRadioButton>(
            page, u"RadioButton123"_s, u"Усреднение по массивам"_s, QRect(8, 6, 170, 17));
    RadioButton123->setChecked(true);
    RadioButton123->resize(RadioButton123->sizeHint().width(), 17);
    int left = RadioButton123->width() + 12;
    ComboBox30 = placedWidget<QComboBox>(page, u"ComboBox30"_s, QRect(left, 4, 70, 22));
    ComboBox30->addItems({u"E(t)"_s, u"I(t)"_s, u"X(F)"_s});
    ComboBox30->setCurrentIndex(2);
    left = captionBefore(page, u"в данных"_s, left + 76, 6);
    ComboBox31 = placedWidget<QComboBox>(page, u"ComboBox31"_s, QRect(left, 4, 200, 22));
    ComboBox31->addItems({u"Во всех шагах"_s, u"В четных шагах 2,4,6"_s,
            u"В нечетных шагах 1,3,5"_s, u"В шагах 1-9 (без 10)"_s, u"В выбранных шагах"_s});
    // Ten boxes in two rows of five: step 7 lands at x = 8 + 1 * 70 = 78 and y = 36 + 20 = 56. The
    // object names are not in one run: step 1 is `CheckBox63`, while steps 2 to 10 are
    // `CheckBox69` to `CheckBox77`.
    for (int s = 1; s <= 10; ++s) {
        const int number = s == 1 ? 63 : 67 + s;
        StepBoxes[static_cast<std::size_t>(s - 1)] = placedControl<QCheckBox>(page,
                u"CheckBox"_s + QString::number(number), u"шаг "_s + QString::number(s),
                QRect(8 + (s - 1) % 5 * 70, 36 + (s - 1) / 5 * 20, 66, 17));
    }
    BitBtn86 =
            placedControl<QPushButton>(page, u"BitBtn86"_s, u"Выполнить"_s, QRect(8, 84, 100, 26));
    BitBtn93 = placedControl<QPushButton>(
            page, u"BitBtn93"_s, u"По циклам Re"_s, QRect(116, 84, 110, 26));
    ArraysUndo = placedControl<QPushButton>(
            page, u"ArraysUndo"_s, u"Отменить"_s, QRect(234, 84, 100, 26));
    host.registerUndoButton(UndoTab::Arrays, ArraysUndo);

    GroupBox10 = placedWidget<QFrame>(page, u"GroupBox10"_s, QRect(540, 4, 300, 84));
    GroupBox10->setFrameShape(QFrame::StyledPanel);
    QFrame *group = GroupBox10;
    caption(group, u"Выбор данных для обработки"_s, 6, 2, 240);
    // These three are children of the frame, so Qt keeps them exclusive among themselves and apart
    // from `RadioButton123`, whose parent is the page.
    RadioButton125 = placedControl<QRadioButton>(group, u"RadioButton125"_s,
            u"Все циклы во всех блоках данных"_s, QRect(6, 22, 290, 17));
    RadioButton126 = placedControl<QRadioButton>(group, u"RadioButton126"_s,
            u"Все циклы в активном блоке данных"_s, QRect(6, 42, 290, 17));
    RadioButton127 = placedControl<QRadioButton>(group, u"RadioButton127"_s,
            u"Активный цикл в активном блоке данных"_s, QRect(6, 62, 290, 17));
    RadioButton125->setChecked(true);

    connect(BitBtn86, &QPushButton::clicked, this, &ArraysTab::BitBtn86Click);
    connect(BitBtn93, &QPushButton::clicked, this, &ArraysTab::BitBtn93Click);
}

void ArraysTab::BitBtn86Click()
{
    ArrayAveragingSettings settings;
    settings.Averaging = RadioButton123->isChecked();
    // The list positions are cast straight to the enums, so the items added in the constructor
    // must keep the order of `ArrayDataKind` and `ArrayStepChoice`.
    settings.Kind = static_cast<ArrayDataKind>(ComboBox30->currentIndex());
    settings.Steps = static_cast<ArrayStepChoice>(ComboBox31->currentIndex());
    for (std::size_t s = 0; s < StepBoxes.size(); ++s)
        settings.Ticked[s] = StepBoxes[s]->isChecked();
    settings.Cycles = RadioButton126->isChecked() ? ArrayCycleChoice::ActiveBlock
            : RadioButton127->isChecked()         ? ArrayCycleChoice::ActiveCycle
                                                  : ArrayCycleChoice::AllBlocks;

    ArrayAveragingOutcome outcome;
    bool ran = false;
    // The lambdas fill `ran` and `outcome` by reference. `outcome` means something only if
    // `runTool` reports that the work was run, so `ran` is tested before it is read.
    m_host.changeWithUndo(UndoTab::Arrays, [&] {
        ran = m_host.runTool(BitBtn86, [this, &settings, &outcome] {
            outcome = RunArrayAveraging(m_host.openData(), settings);
        });
    });
    if (!ran)
        return;
    // A refusal shows its reason and leaves the status bar alone. A message can also come with a
    // run that was accepted, and then the status still follows.
    if (outcome.Refused) {
        m_host.showMessage(fromUtf8(outcome.Message));
        return;
    }
    if (!outcome.Message.empty())
        m_host.showMessage(fromUtf8(outcome.Message));
    m_host.ShowProcessingStatus(fromUtf8(outcome.Status));
    m_host.repaintStatusBar();
}

void ArraysTab::BitBtn93Click()
{
    data::OpenDataStore &store = m_host.openData();
    // The cycle and the step are copied before the pause, which handles pending events. The count,
    // the averaging and the later check thus use the same pair even if the selection changes
    // meanwhile.
    const int cycle = store.Selection.ActiveCycle;
    const int step = store.Selection.ActiveStep;
    m_host.ShowProcessingStatus(fromUtf8(ReAveragingStartText));
    m_host.ShowProcessingStatus(QString::number(ReAveragingPointCount(store, cycle, step)));
    m_host.repaintStatusBar();
    common::DelayMs(ReAveragingPauseMs, [] { QCoreApplication::processEvents(); });
    int blocks = 0;
    m_host.changeWithUndo(
            UndoTab::Arrays, [&] { blocks = AverageReOverBlocks(store, cycle, step); });
    // No block averaged although the step has points is reported as a non-finite result. With no
    // points there is no message, and the status just shows 0.
    if (blocks == 0 && ReAveragingPointCount(store, cycle, step) > 0)
        m_host.showMessage(fromUtf8(NonFiniteStepsNote(1)));
    m_host.ShowProcessingStatus(QString::number(blocks));
    m_host.repaintStatusBar();
    m_host.requestRedraw(data::RedrawCause::Data);
}

} // namespace ovalis::ui
