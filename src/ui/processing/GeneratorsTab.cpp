/*
 * Builds the page for the test sine and applies it to the active step. Both action buttons go
 * through generate(), which reads the two edits, looks up the step and runs the button's own
 * lambda inside one undoable change. The handlers thus differ only in the core function they pass.
 * The store and its selection are taken from the host at each click, so the tab keeps no copy of
 * them.
 */
#include "ui/processing/GeneratorsTab.h"

#include "core/data/OpenDataStore.h"
#include "core/data/StepWalk.h"
#include "core/processing/tools/FiniteResult.h"
#include "core/processing/tools/Generators.h"
#include "core/processing/tools/TypedInput.h"
#include "ui/processing/ToolHost.h"
#include "ui/processing/ToolTabParts.h"
#include "ui/widgets/FormControls.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using namespace processing::tools;

GeneratorsTab::GeneratorsTab(ToolHost &host, QWidget *page) : m_host(host)
{
    // The wider of the two captions sets the left edge for both edits, so they stay aligned.
    const int left = std::max(
            captionBefore(page, u"Частота"_s, 8, 8), captionBefore(page, u"Амплитуда"_s, 8, 36));
    Edit48 = placedWidget<QLineEdit>(page, u"Edit48"_s, QRect(left, 4, 80, 22));
    Edit48->setText(u"10"_s);
    caption(page, u"Гц"_s, left + 84, 5, 30);
    Edit49 = placedWidget<QLineEdit>(page, u"Edit49"_s, QRect(left, 32, 80, 22));
    Edit49->setText(u"1"_s);
    caption(page, u"В"_s, left + 84, 33, 30);
    BitBtn84 = placedControl<QPushButton>(page, u"BitBtn84"_s, u"Создать"_s, QRect(8, 64, 90, 26));
    BitBtn85 =
            placedControl<QPushButton>(page, u"BitBtn85"_s, u"Добавить"_s, QRect(106, 64, 90, 26));
    GeneratorsUndo = placedControl<QPushButton>(
            page, u"GeneratorsUndo"_s, u"Отменить"_s, QRect(204, 64, 90, 26));
    host.registerUndoButton(UndoTab::Generators, GeneratorsUndo);
    connect(BitBtn84, &QPushButton::clicked, this, &GeneratorsTab::BitBtn84Click);
    connect(BitBtn85, &QPushButton::clicked, this, &GeneratorsTab::BitBtn85Click);
}

template <typename Write> void GeneratorsTab::generate(Write write)
{
    const char sep = regionalDecimalSeparator();
    const Result<TypedNumber> frequency = ReadTypedNumber(Edit48->text().toStdString(), sep);
    const Result<TypedNumber> amplitude = ReadTypedNumber(Edit49->text().toStdString(), sep);
    // The frequency is checked first, so when both texts are bad only its message is shown.
    // Returning here leaves the data and the undo state untouched.
    for (const Result<TypedNumber> *typed : {&frequency, &amplitude}) {
        if (!*typed) {
            m_host.showMessage(fromUtf8(typed->message()));
            return;
        }
    }
    data::OpenDataStore &store = m_host.openData();
    const data::DataSelection &sel = store.Selection;
    if (data::StepRecord *step = StepWithPoints(
                store, sel.ActiveBlock, sel.ActiveCycle, sel.ActiveStep, data::PointKind::Dc)) {
        m_host.changeWithUndo(UndoTab::Generators, [&] {
            // write() changes the step in place, so the copy has to be taken first: AddsNonFinite
            // compares both states, and a rejected sine is dropped by moving the copy back.
            data::StepRecord before = *step;
            write(*step, SineSettings{frequency->Value, amplitude->Value});
            if (AddsNonFinite(before, *step)) {
                *step = std::move(before);
                m_host.showMessage(fromUtf8(NonFiniteStepsNote(1)));
            }
        });
    }
    // This is also reached when no step with Dc points was found.
    m_host.requestRedraw(data::RedrawCause::Data);
}

void GeneratorsTab::BitBtn84Click()
{
    generate([](data::StepRecord &step, const SineSettings &sine) { CreateSine(step, sine); });
}

void GeneratorsTab::BitBtn85Click()
{
    generate([](data::StepRecord &step, const SineSettings &sine) { AddSine(step, sine); });
}

} // namespace ovalis::ui
