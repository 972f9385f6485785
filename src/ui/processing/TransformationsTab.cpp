/*
 * Builds the page of data transformations and runs the selected one on the open data. A click on
 * BitBtn82 reads the controls into a settings object, asks the core whether it refuses them, and
 * then runs the transformation inside the host's undo step. List positions link the controls to
 * the core: the index of a radio button or combo box item is what gets converted, never its
 * caption. Order therefore matters wherever buttons or items are listed.
 */
#include "ui/processing/TransformationsTab.h"

#include "core/common/NumericHelpers.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/tools/TypedInput.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

#include <tuple>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace tools = processing::tools;

namespace {

    // Row r starts at 4 + 24 * r, so row 3 is at 76. A method's button and its parameters share a
    // row number.
    constexpr int RowHeight = 24;
    constexpr int ParameterLeft = 400;

    // The order has to agree with KindList::AllKinds, because readSettings passes on only the
    // item's index. Index 6, the starting choice of the boxes that use this list, is "Im(F)".
    const QStringList AllKinds{u"E(t)"_s, u"I(t)"_s, u"X(F)"_s, u"t в E(t), I(t)"_s, u"F в X(F)"_s,
            u"Re(F)"_s, u"Im(F)"_s};

    QComboBox *kindBox(QWidget *parent, const char16_t *name, const QStringList &items, int index,
            int left, int top, int width = 100)
    {
        auto *box = placedWidget<QComboBox>(
                parent, QString::fromUtf16(name), QRect(left, top, width, 21));
        box->addItems(items);
        // The index is set after the items are added, since an empty box has nothing to select.
        box->setCurrentIndex(index);
        return box;
    }

} // namespace

// Creates the controls, fills their starting values and connects them last, so that setting up
// triggers no handler. The host is kept by reference and has to outlive the tab.
TransformationsTab::TransformationsTab(ToolHost &host, QWidget *page) : m_host(host)
{
    std::tie(BitBtn72, BitBtn73) = buildPanelButtons(host, page, u"BitBtn72", u"BitBtn73");
    ScrollBox2 = placedWidget<QScrollArea>(page, u"ScrollBox2"_s, QRect(4, 4, 750, 170));
    // Created without a parent; ScrollBox2 takes ownership in setWidget below. As the twenty
    // method buttons share this widget as parent, they exclude one another and leave the scope
    // buttons in GroupBox9 alone.
    auto *list = new QWidget;
    // The position in this table is the Transformation value that selectedMethod returns. The
    // numbers in the names do not follow it: RadioButton129 is at index 4. Moving an entry would
    // run a different transformation under its caption.
    const std::array<std::pair<const char16_t *, const char16_t *>, 20> methods{{
            {u"RadioButton119", u"Скопировать данные из"},
            {u"RadioButton121", u"Логарифмировать по осн.10"},
            {u"RadioButton132", u"Разделить"},
            {u"RadioButton133", u"Добавить к"},
            {u"RadioButton129", u"Пересчитать по Найквисту X(f) в R тепловое"},
            {u"RadioButton130", u"Пересчитать по Шоттки X(f) в DC ток"},
            {u"RadioButton135", u"Усреднитьпо частотам с К"},
            {u"RadioButton134", u"Вычесть шаг 1, цикл 1, блока 1 из всех массивов данных в"},
            {u"RadioButton120", u"Возвести данные"},
            {u"RadioButton122", u"Фильтр ВЧ по кол-ву точек"},
            {u"RadioButton128", u"Фильтр ВЧ по кол-ву точек"},
            {u"RadioButton136", u"Вычесть емкость"},
            {u"RadioButton137", u"Гильберт (Re)"},
            {u"RadioButton138", u"10 в степени"},
            {u"RadioButton139", u"Усреднить E(t)+I(t)"},
            {u"RadioButton140", u"Исправить акт точку в"},
            {u"RadioButton141", u"Фильтровать выброс"},
            {u"RadioButton142", u"Вычесть цикл 1 блока 1 из всех данных"},
            {u"RadioButton143", u"Обнулить шаг"},
            {u"RadioButton144", u"Обнулить активный цикл"},
    }};
    auto top = [](int row) { return 4 + row * RowHeight; };
    for (std::size_t i = 0; i < methods.size(); ++i)
        Methods[i] = tabRadio(list, methods[i].first, QString::fromUtf16(methods[i].second), 4,
                top(static_cast<int>(i)), ParameterLeft - 8);
    Methods[0]->setChecked(true);
    const int p = ParameterLeft;
    auto label = [list](const QString &text, int left, int row, int width) {
        caption(list, text, left, 4 + row * RowHeight, width);
    };
    auto edit = [list, &top](const char16_t *name, const QString &text, int left, int row) {
        return tabEdit(list, name, text, left, top(row), 70);
    };

    // From here on, the row passed to top, label or edit is the index of the method that the
    // parameter belongs to. Edit56 in row 2 serves Methods[2]. Rows 4, 5, 14 and 19 have no
    // parameters.
    ComboBox26 = kindBox(list, u"ComboBox26",
            {u"E(t)"_s, u"I(t)"_s, u"X(F)"_s, u"Re(F)"_s, u"Im(F)"_s}, 0, p, top(0));
    label(u"в"_s, p + 106, 0, 16);
    ComboBox27 = kindBox(
            list, u"ComboBox27", {u"E(t)"_s, u"I(t)"_s, u"X(F)"_s, u"Re(F)"_s}, 0, p + 124, top(0));
    ComboBox29 = kindBox(list, u"ComboBox29", AllKinds, 6, p, top(1), 120);
    // Shared by ComboBox44 and ComboBox43, both read through KindList::Spectra, so a change of
    // order affects dividing and adding alike.
    const QStringList spectra{u"Re(F)"_s, u"Im(F)"_s, u"X(F)"_s};
    ComboBox44 = kindBox(list, u"ComboBox44", spectra, 0, p, top(2));
    label(u"на"_s, p + 106, 2, 20);
    Edit56 = edit(u"Edit56", u"1"_s, p + 128, 2);
    ComboBox43 = kindBox(list, u"ComboBox43", spectra, 0, p, top(3));
    Edit57 = edit(u"Edit57", u"0"_s, p + 128, 3);
    Edit58 = edit(u"Edit58", u"3"_s, p, 6);
    label(u"c % отн."_s, p + 76, 6, 60);
    Edit64 = edit(u"Edit64", u"3"_s, p + 140, 6);
    // Shared by ComboBox34 and ComboBox45, both read through KindList::References.
    const QStringList references{u"X(F)"_s, u"Re(F)"_s, u"E(t)"_s, u"I(t)"_s};
    ComboBox34 = kindBox(list, u"ComboBox34", references, 0, p, top(7));
    ComboBox28 = kindBox(list, u"ComboBox28", {u"E(t)"_s, u"I(t)"_s, u"X(F)"_s}, 0, p, top(8));
    label(u"в степень"_s, p + 106, 8, 70);
    Edit44 = edit(u"Edit44", u"2"_s, p + 180, 8);
    Edit47 = edit(u"Edit47", u"10"_s, p, 9);
    label(u"(фильтр на основе свертки)"_s, p + 76, 9, 240);
    Edit50 = edit(u"Edit50", u"10"_s, p, 10);
    label(u"(рекурсивный однополюсный фильтр)"_s, p + 76, 10, 250);
    Edit59 = edit(u"Edit59", u"1000"_s, p, 11);
    label(u"пФ"_s, p + 76, 11, 24);
    ComboBox35 = kindBox(list, u"ComboBox35", {u"X(F)"_s, u"Re(F)"_s}, 0, p + 104, top(11));
    Edit60 = edit(u"Edit60", u"10"_s, p, 12);
    ComboBox40 = kindBox(list, u"ComboBox40", AllKinds, 6, p, top(13), 120);
    ComboBox41 = kindBox(list, u"ComboBox41", AllKinds, 6, p, top(15), 120);
    label(u"на"_s, p + 126, 15, 20);
    Edit62 = edit(u"Edit62", u"0"_s, p + 148, 15);
    ComboBox42 = kindBox(list, u"ComboBox42", AllKinds, 6, p, top(16), 120);
    label(u"степень"_s, p + 126, 16, 60);
    Edit63 = edit(u"Edit63", u"5"_s, p + 190, 16);
    ComboBox45 = kindBox(list, u"ComboBox45", references, 0, p, top(17));
    QStringList steps;
    for (int s = 1; s <= 10; ++s)
        steps << QString::number(s);
    // Index 2 selects step 3, as the items count from 1.
    ComboBox46 = kindBox(list, u"ComboBox46", steps, 2, p, top(18), 60);
    // The list has no layout, so this minimum gives it its size: 730 wide and 4 + 20 * 24 + 4 =
    // 488 high. That is taller than the 170-pixel scroll area, which therefore scrolls.
    list->setMinimumSize(p + 330, top(20) + 4);
    ScrollBox2->setWidget(list);

    BitBtn82 = tabButton(page, u"BitBtn82", u"Выполнить"_s, 760, 4, 110);
    BitBtn82->setToolTip(u"Произвести сдвиг данных"_s);
    BitBtn88 = tabButton(page, u"BitBtn88", u"Отменить"_s, 760, 34, 110);
    BitBtn88->setToolTip(u"Отменить операцию умножения"_s);
    CheckBox82 = tabCheck(page, u"CheckBox82", u"Показать AC без маркеров шаги"_s, 760, 70, 230);
    // These two start at steps 1 and 2. Their activated signal, connected below, comes from the
    // user's choice and not from setCurrentIndex, so code may set them without causing a redraw.
    ComboBox47 = kindBox(page, u"ComboBox47", steps, 0, 760, 94, 60);
    ComboBox48 = kindBox(page, u"ComboBox48", steps, 1, 826, 94, 60);
    std::tie(GroupBox9, Scope) =
            buildScopeGroup(page, u"GroupBox9", tools::ScopeTab::Transformations);
    // The button gets no click connection here; it is handed to the host under the same UndoTab
    // value that the run passes to changeWithUndo.
    host.registerUndoButton(tools::UndoTab::Transformations, BitBtn88);

    // The handlers capture this, so the tab object must exist for as long as the page can send
    // signals.
    QObject::connect(BitBtn82, &QPushButton::clicked, page, [this] { BitBtn82Click(); });
    QObject::connect(CheckBox82, &QCheckBox::toggled, page, [this] { CheckBox82Click(); });
    // The step numbers are read by the impedance diagram while the box is ticked.
    for (QComboBox *box : {ComboBox47, ComboBox48})
        QObject::connect(box, &QComboBox::activated, page,
                [&host] { host.requestRedraw(data::RedrawCause::View); });
}

// Relies on Methods being in the order of the enum, with its values counting from 0. Copy is
// returned if no button is checked, and it is also the choice the constructor starts with.
tools::Transformation TransformationsTab::selectedMethod() const
{
    for (std::size_t i = 0; i < Methods.size(); ++i)
        if (Methods[i]->isChecked())
            return static_cast<tools::Transformation>(i);
    return tools::Transformation::Copy;
}

// Fills a local settings object and returns either that, clamped, or the first error met. The
// controls are only read, so a refused text stays in its edit for the user to correct.
Result<tools::TransformSettings> TransformationsTab::readSettings()
{
    const char separator = regionalDecimalSeparator();
    tools::TransformSettings s;
    s.Method = selectedMethod();
    // These nine edits are read whichever method is selected, so a bad text beside an unused
    // method also stops the run. The table's order decides which message appears when several are
    // wrong: Edit44 comes first.
    const std::array<std::pair<QLineEdit *, double *>, 9> numbers{{
            {Edit44, &s.Power},
            {Edit50, &s.RecursivePoints},
            {Edit56, &s.Divisor},
            {Edit57, &s.Addend},
            {Edit58, &s.AverageK},
            {Edit59, &s.CapacitancePf},
            {Edit62, &s.PointValue},
            {Edit63, &s.OutlierWindow},
            {Edit64, &s.TolerancePercent},
    }};
    for (const auto &[edit, value] : numbers) {
        const Result<tools::TypedNumber> typed = tools::ReadTypedNumber(editText(edit), separator);
        if (!typed)
            return Error{typed.message()};
        *value = typed->Value;
    }
    // PlainInteger reports failure by throwing; turning that into an Error gives the caller one
    // way to handle bad input.
    try {
        s.ConvolutionPoints = tools::PlainInteger(editText(Edit47));
        s.HilbertValue = tools::PlainInteger(editText(Edit60));
    } catch (const common::ConversionError &e) {
        return Error{e.what()};
    }
    using tools::KindList;
    // Each index must be read with the KindList that matches the items of its box. The same index
    // means different things in different lists: 1 is "I(t)" in ComboBox26 but "Im(F)" in
    // ComboBox44.
    s.CopySource = tools::KindOfItem(KindList::CopySource, ComboBox26->currentIndex());
    s.CopyTarget = tools::KindOfItem(KindList::CopyTarget, ComboBox27->currentIndex());
    s.LogKind = tools::KindOfItem(KindList::AllKinds, ComboBox29->currentIndex());
    s.DivideKind = tools::KindOfItem(KindList::Spectra, ComboBox44->currentIndex());
    s.AddKind = tools::KindOfItem(KindList::Spectra, ComboBox43->currentIndex());
    s.ReferenceStepKind = tools::KindOfItem(KindList::References, ComboBox34->currentIndex());
    s.PowerKind = tools::KindOfItem(KindList::Powers, ComboBox28->currentIndex());
    s.CapacitanceKind = tools::KindOfItem(KindList::Capacitance, ComboBox35->currentIndex());
    s.Power10Kind = tools::KindOfItem(KindList::AllKinds, ComboBox40->currentIndex());
    s.ActivePointKind = tools::KindOfItem(KindList::AllKinds, ComboBox41->currentIndex());
    s.OutlierKind = tools::KindOfItem(KindList::AllKinds, ComboBox42->currentIndex());
    s.ReferenceCycleKind = tools::KindOfItem(KindList::References, ComboBox45->currentIndex());
    s.ZeroStepNumber = ComboBox46->currentIndex() + 1;
    // Clamping comes last, so the settings may differ from what was typed.
    return tools::ClampTransformSettings(s);
}

// Checks come before changes: a running tool, an unreadable text or a refusal by the core each end
// the click before the undo step begins.
void TransformationsTab::BitBtn82Click()
{
    if (m_host.toolRunning())
        return;
    Result<tools::TransformSettings> settings = readSettings();
    if (!settings) {
        m_host.showMessage(fromUtf8(settings.message()));
        return;
    }
    const char separator = regionalDecimalSeparator();
    // Shows the values the run will use after clamping. This precedes the refusal check, so both
    // edits are rewritten even when the core then declines.
    setEditText(Edit44, common::FloatToText(settings->Power, separator));
    setEditText(Edit50, common::FloatToText(settings->RecursivePoints, separator));
    data::OpenDataStore &store = m_host.openData();
    const std::string refusal = tools::TransformRefusal(store, *settings);
    if (!refusal.empty()) {
        m_host.showMessage(fromUtf8(refusal));
        return;
    }
    // The run keeps the window's own status texts out: it ends with its own line.
    BitBtn82->setEnabled(false);
    // Both buttons are off during the run. BitBtn82 is switched on again by hand below, while the
    // state of BitBtn88 is left to updateUndoButtons.
    BitBtn88->setEnabled(false);
    // Exceptions derived from std::exception are caught inside the callback, so they do not pass
    // through changeWithUndo and the buttons are still restored afterwards.
    m_host.changeWithUndo(tools::UndoTab::Transformations, [&] {
        try {
            // The scope and the active step are read at this moment. The lines reach the log after
            // the whole run returns, so a run that throws adds none.
            const std::vector<std::string> lines = tools::RunTransformation(
                    store, *settings, tools::scopeWalk(selectedScope(Scope), m_host.activeStep()));
            for (const std::string &line : lines)
                m_host.appendAnalysisLog(fromUtf8(line));
        } catch (const std::exception &e) {
            m_host.showMessage(u"Ошибка расчета: "_s + QString::fromUtf8(e.what()));
        }
    });
    // Also reached after a caught exception, when part of the data may already have changed. The
    // cause is Data, not the View used for display options.
    m_host.requestRedraw(data::RedrawCause::Data);
    BitBtn82->setEnabled(true);
    m_host.updateUndoButtons();
    m_host.ShowProcessingStatus(u"Преобразование завершено"_s);
    m_host.repaintStatusBar();
}

// Changes no data: the new state of the box takes effect through the redraw.
void TransformationsTab::CheckBox82Click()
{
    m_host.requestRedraw(data::RedrawCause::View);
}

} // namespace ovalis::ui
