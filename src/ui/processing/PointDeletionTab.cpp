#include "ui/processing/PointDeletionTab.h"

#include "core/processing/tools/Smoothing.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

#include <tuple>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace tools = processing::tools;

PointDeletionTab::PointDeletionTab(ToolHost &host, QWidget *page) : m_host(host)
{
    std::tie(BitBtn41, BitBtn57) = buildPanelButtons(host, page, u"BitBtn41", u"BitBtn57");
    Label74 = tabLabel(page, u"Label74", u"Выбрать точки с"_s, 8, 8, 120);
    Edit14 = tabEdit(page, u"Edit14", u"1"_s, 130, 7, 80);
    Edit14->setToolTip(u"Первая точка набора данных для удаления"_s);
    SpeedButton20 = tabButton(page, u"SpeedButton20", u"▲"_s, 212, 7, 20, 11);
    SpeedButton21 = tabButton(page, u"SpeedButton21", u"▼"_s, 212, 18, 20, 11);
    Label75 = tabLabel(page, u"Label75", u"по"_s, 240, 8, 24);
    Edit15 = tabEdit(page, u"Edit15", u"1"_s, 266, 7, 80);
    Edit15->setToolTip(u"Последняя точка набора данных для удаления"_s);
    SpeedButton22 = tabButton(page, u"SpeedButton22", u"▲"_s, 348, 7, 20, 11);
    SpeedButton25 = tabButton(page, u"SpeedButton25", u"▼"_s, 348, 18, 20, 11);
    CheckBox58 = tabCheck(page, u"CheckBox58", u"Все данные"_s, 380, 8, 110);
    CheckBox58->hide();
    Panel21 = placedWidget<QFrame>(page, u"Panel21"_s, QRect(8, 38, 420, 70));
    Panel21->setFrameShape(QFrame::StyledPanel);
    RadioButton64 = tabRadio(Panel21, u"RadioButton64", u"DC - данные"_s, 6, 4, 140);
    RadioButton65 = tabRadio(Panel21, u"RadioButton65", u"AC - данные"_s, 150, 4, 140);
    RadioButton64->setChecked(true);
    Label81 = tabLabel(Panel21, u"Label81",
            u"Какие из данных удалять, задается типом диаграммы DC, AC, AC+DC"_s, 6, 30, 410);
    BitBtn47 = tabButton(page, u"BitBtn47", u"Выполнить"_s, 8, 136, 110);
    BitBtn47->setToolTip(u"Удалить выбранные точки данных"_s);
    BitBtn62 = tabButton(page, u"BitBtn62", u"Отменить"_s, 124, 136, 110);
    std::tie(GroupBox4, Scope) =
            buildScopeGroup(page, u"GroupBox4", tools::ScopeTab::PointDeletion);
    host.registerUndoButton(tools::UndoTab::PointDeletion, BitBtn62);
    host.registerRangeGroup(tools::RangeGroup::PointDeletion,
            {CheckBox58, Edit14, Edit15,
                    {Label74, Edit14, Label75, Edit15, SpeedButton20, SpeedButton21, SpeedButton22,
                            SpeedButton25}});

    QObject::connect(BitBtn47, &QPushButton::clicked, page, [this] { BitBtn47Click(); });
    for (const auto &[stepper, edit, delta] :
            {std::tuple{SpeedButton20, Edit14, +1}, {SpeedButton21, Edit14, -1},
                    {SpeedButton22, Edit15, +1}, {SpeedButton25, Edit15, -1}})
        QObject::connect(stepper, &QPushButton::clicked, page,
                [&host, edit = edit, delta = delta] { stepPointRange(host, edit, delta); });
    QObject::connect(Edit14, &QLineEdit::textEdited, page, [this] { Edit14KeyUp(); });
    QObject::connect(Edit15, &QLineEdit::textEdited, page, [this] { Edit15KeyUp(); });
    QObject::connect(CheckBox58, &QCheckBox::toggled, page, [this] { CheckBox58Click(); });
}

void PointDeletionTab::CheckBox58Click()
{
    m_host.ApplyAllDataRanges();
    m_host.fit().apply(tools::FitEvent::AllDataToggled);
    m_host.requestRedraw(data::RedrawCause::View);
}

void PointDeletionTab::Edit14KeyUp()
{
    pointRangeEdited(m_host, Edit14);
}

void PointDeletionTab::Edit15KeyUp()
{
    pointRangeEdited(m_host, Edit15);
}

void PointDeletionTab::BitBtn47Click()
{
    // Which points go is the display mode's, read as the run starts.
    const bool ac = m_host.displayMode() == tools::DisplayMode::Ac;
    (ac ? RadioButton65 : RadioButton64)->setChecked(true);
    const Result<tools::DeletionRun> run =
            tools::ReadDeletion(editText(Edit14), editText(Edit15), ac, regionalDecimalSeparator());
    if (!run) {
        m_host.showMessage(fromUtf8(run.message()));
        return;
    }
    setEditText(Edit14, run->Edit14);
    setEditText(Edit15, run->Edit15);
    m_host.runEditTool(BitBtn47, tools::UndoTab::PointDeletion, tools::DeletionPass(*run),
            selectedScope(Scope), [this] { m_host.fit().apply(tools::FitEvent::PointsDeleted); });
}

} // namespace ovalis::ui
