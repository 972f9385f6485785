/*
 * Builds the controls of one tool page in code and wires them to slots that reach the rest of the
 * window through `ToolHost`. Two pairs of point-range edits are the shared state: arrows, typing
 * and the automatic search write them. A manual change or the redraw button leads to a redraw
 * request, and the fitting happens outside this class. The automatic search reads its settings
 * from an overlay panel, plans on the window's thread, runs on a worker and posts ranges back.
 * `m_searching` and the enabled state of the panel's buttons bracket that run, so both must be set
 * before it and restored after it.
 */
#include "ui/processing/TafelTab.h"

#include "core/common/NumericHelpers.h"
#include "core/data/OpenDataStore.h"
#include "core/data/StepWalk.h"
#include "core/processing/tools/TafelSettings.h"
#include "ui/processing/ToolHost.h"
#include "ui/processing/ToolTabParts.h"
#include "ui/widgets/FormControls.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using namespace processing::tools;

namespace {

    // Upper bound handed to the arrows of the point-range edits; the lower bound is 1, so stepping
    // counts points from one.
    constexpr int StepperMax = 820000;

    QPushButton *button(QWidget *parent, const QString &name, const QString &text, QRect place)
    {
        return placedControl<QPushButton>(parent, name, text, place);
    }

} // namespace

TafelTab::TafelTab(ToolHost &host, QWidget *page) : m_host(host), m_page(page)
{
    // The two ranges, each with its arrows, their edits aligned after the longer caption.
    const int rangeLeft =
            std::max(captionBefore(page, u"Выбрать для первой прямой точки с"_s, 8, 6),
                    captionBefore(page, u"Выбрать для второй прямой точки с"_s, 8, 32));
    // Index order matters: 0 and 1 are the first line's start and end, 2 and 3 the second line's.
    // Edit i owns arrows 2i (up) and 2i+1 (down).
    std::array<QLineEdit *, 4> ranges{};
    std::array<QPushButton *, 8> arrows{};
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        const int top = index < 2 ? 4 : 30;
        int left = rangeLeft;
        // The end edit sits after its own caption, which starts 86 pixels past the start edit: 60
        // for that edit, the rest for its arrows and a gap.
        if (index % 2 == 1)
            left = captionBefore(page, u"по"_s, rangeLeft + 86, top + 2);
        // Object names are derived from the index: index 3 gives Edit35 with SpeedButton46 and
        // SpeedButton47, on the row at top 30.
        const int number = static_cast<int>(index);
        ranges[index] = placedWidget<QLineEdit>(
                page, u"Edit"_s + QString::number(32 + number), QRect(left, top, 60, 22));
        // The starting text is the edit's own number, so the page opens with the ranges 32 to 33
        // and 34 to 35.
        ranges[index]->setText(QString::number(32 + number));
        std::tie(arrows[2 * index], arrows[2 * index + 1]) = stepperPair(page,
                u"SpeedButton"_s + QString::number(40 + 2 * number),
                u"SpeedButton"_s + QString::number(41 + 2 * number), QPoint(left + 62, top));
    }
    Edit32 = ranges[0];
    Edit33 = ranges[1];
    Edit34 = ranges[2];
    Edit35 = ranges[3];
    SpeedButton40 = arrows[0];
    SpeedButton41 = arrows[1];
    SpeedButton42 = arrows[2];
    SpeedButton43 = arrows[3];
    SpeedButton44 = arrows[4];
    SpeedButton45 = arrows[5];
    SpeedButton46 = arrows[6];
    SpeedButton47 = arrows[7];

    // The wider of the two captions decides the left edge, so both potential edits line up.
    const int levelLeft = std::max(
            captionBefore(page, u"Вычислить значение тока в котором первая прямая пересекает Е="_s,
                    8, 58),
            captionBefore(page, u"Вычислить значение тока в котором вторая прямая пересекает Е="_s,
                    8, 84));
    Edit36 = placedWidget<QLineEdit>(page, u"Edit36"_s, QRect(levelLeft, 56, 60, 22));
    Edit36->setText(u"36"_s);
    Edit37 = placedWidget<QLineEdit>(page, u"Edit37"_s, QRect(levelLeft, 82, 60, 22));
    Edit37->setText(u"37"_s);
    // The potentials are read in the processing potential unit, so the captions name it.
    FirstLevelUnit =
            placedWidget<QLabel>(page, u"FirstLevelUnit"_s, QRect(levelLeft + 64, 58, 30, 20));
    SecondLevelUnit =
            placedWidget<QLabel>(page, u"SecondLevelUnit"_s, QRect(levelLeft + 64, 84, 30, 20));
    // The labels get no text here; the host fills them now and again whenever the potential unit
    // changes.
    m_host.followUnit(processing::UnitBox::Potential, FirstLevelUnit);
    m_host.followUnit(processing::UnitBox::Potential, SecondLevelUnit);
    CheckBox65 = placedControl<QCheckBox>(page, u"CheckBox65"_s,
            u"Не показывать расчетные прямые (удобно при первичном выборе точек)"_s,
            QRect(8, 110, 460, 17));
    BitBtn76 = button(page, u"BitBtn76"_s, u"Перерисовать"_s, QRect(8, 134, 110, 24));
    BitBtn76->setToolTip(u"Принудительно перерисовать диаграмму и провести перерасчет"_s);

    // The report starts at 480 or further right if the captions are long: the unit labels end at
    // levelLeft + 94, so levelLeft + 100 clears them.
    Memo3 = placedWidget<QPlainTextEdit>(
            page, u"Memo3"_s, QRect(std::max(levelLeft + 100, 480), 32, 320, 150));
    Memo3->setReadOnly(true);
    BitBtn75 = button(page, u"BitBtn75"_s, u"Помощь и описание"_s, QRect(646, 4, 150, 24));
    BitBtn77 = button(page, u"BitBtn77"_s, u"Автоматический расчет"_s, QRect(488, 4, 150, 24));

    // The settings panel of the automatic search, over the page while it is shown.
    Panel20 = namedChild<QFrame>(page, u"Panel20"_s);
    Panel20->setFrameShape(QFrame::Panel);
    Panel20->setFrameShadow(QFrame::Raised);
    Panel20->setAutoFillBackground(true);
    Panel20->setGeometry(0, 0, 660, 192);
    Panel20->hide();
    Label115 = placedControl<QLabel>(
            Panel20, u"Label115"_s, fromUtf8(TafelTexts::SettingsTitle), QRect(0, 4, 400, 17));
    centreTitle();

    // One row of the settings panel. `edit`, `up` and `down` point at the class's own pointer
    // members, so the loop below can create a control and store it in one step. A null `up` means
    // a row without arrows, and then `down` and both arrow names are not read.
    struct Setting
    {
        QLineEdit **edit;
        const char16_t *name;
        const char16_t *text;
        const char16_t *hint;
        QPushButton **up;
        QPushButton **down;
        const char16_t *upName;
        const char16_t *downName;
    };

    // The row order must match the order of `TafelSettingsTexts` and of the `edits` arrays in
    // BitBtn78Click and BitBtn80Click, since texts and edits are paired by index alone.
    const std::array<Setting, 4> settings{{
            {&Edit38, u"Edit38", u"Погрешность поиска потенциала пересечения прямых",
                    u"мВ, рекомендуется от 1 до 5 мВ", nullptr, nullptr, nullptr, nullptr},
            {&Edit39, u"Edit39", u"Максимальный интервал потенциалов поиска каждого наклона",
                    u"мВ, рекомендуется от 50 до 200 мВ", nullptr, nullptr, nullptr, nullptr},
            {&Edit40, u"Edit40", u"Отступть точек данных от минимума тока",
                    u"рекомендуется от 3 до 20", &SpeedButton48, &SpeedButton49, u"SpeedButton48",
                    u"SpeedButton49"},
            {&Edit41, u"Edit41", u"Минимальное кол-во точек для аппроксимации прямой",
                    u"рекомендуется от 5 до 50", &SpeedButton50, &SpeedButton51, u"SpeedButton50",
                    u"SpeedButton51"},
    }};
    const TafelSettingsTexts standard = StandardTafelSettingsTexts();
    // A first pass places the captions and finds the widest, because no edit can be placed until
    // the common left edge is known.
    int editLeft = 0;
    for (std::size_t i = 0; i < settings.size(); ++i)
        editLeft = std::max(editLeft,
                captionBefore(Panel20, QString::fromUtf16(settings[i].text), 8,
                        30 + static_cast<int>(i) * 30));
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const Setting &s = settings[i];
        const int top = 28 + static_cast<int>(i) * 30;
        *s.edit = placedWidget<QLineEdit>(
                Panel20, QString::fromUtf16(s.name), QRect(editLeft, top, 56, 22));
        (*s.edit)->setText(fromUtf8(standard[i]));
        // Only the two count rows get arrows; the two rows in millivolts are typed.
        if (s.up != nullptr)
            std::tie(*s.up, *s.down) = stepperPair(Panel20, QString::fromUtf16(s.upName),
                    QString::fromUtf16(s.downName), QPoint(editLeft + 58, top));
        captionBefore(Panel20, QString::fromUtf16(s.hint), editLeft + 82, top + 2);
    }
    // The hints right of the edits may need more than the initial 660 pixels: with editLeft at 400
    // the panel becomes 730 wide. The title is centred again afterwards because its position
    // depends on that width.
    Panel20->resize(std::max(Panel20->width(), editLeft + 330), Panel20->height());
    centreTitle();
    BitBtn78 = button(Panel20, u"BitBtn78"_s, u"Выполнить"_s, QRect(8, 154, 110, 26));
    BitBtn80 = button(Panel20, u"BitBtn80"_s, u"Стандартные"_s, QRect(126, 154, 110, 26));
    BitBtn79 = button(Panel20, u"BitBtn79"_s, u"Отмена"_s, QRect(244, 154, 110, 26));
    BitBtn81 = button(Panel20, u"BitBtn81"_s, u"Остановить"_s, QRect(362, 154, 110, 26));
    // Stop has nothing to end until a search runs; setSearchButtons turns it on.
    BitBtn81->setEnabled(false);

    const std::array<std::pair<QPushButton *, QLineEdit *>, 8> rangeArrows{
            {{SpeedButton40, Edit32}, {SpeedButton41, Edit32}, {SpeedButton42, Edit33},
                    {SpeedButton43, Edit33}, {SpeedButton44, Edit34}, {SpeedButton45, Edit34},
                    {SpeedButton46, Edit35}, {SpeedButton47, Edit35}}};
    // Even entries step up and odd ones down, matching the arrow order above. `edit` and `delta`
    // are captured by value because they are gone when a click arrives.
    for (std::size_t i = 0; i < rangeArrows.size(); ++i) {
        const int delta = i % 2 == 0 ? +1 : -1;
        QLineEdit *edit = rangeArrows[i].second;
        connect(rangeArrows[i].first, &QPushButton::clicked, this,
                [this, edit, delta] { stepRangeEdit(m_host, edit, delta, 1, StepperMax); });
    }
    connect(SpeedButton48, &QPushButton::clicked, this,
            [this] { stepRangeEdit(m_host, Edit40, +1, TafelOffsetLowest, TafelOffsetHighest); });
    connect(SpeedButton49, &QPushButton::clicked, this,
            [this] { stepRangeEdit(m_host, Edit40, -1, TafelOffsetLowest, TafelOffsetHighest); });
    connect(SpeedButton50, &QPushButton::clicked, this,
            [this] { stepRangeEdit(m_host, Edit41, +1, TafelLengthLowest, TafelLengthHighest); });
    connect(SpeedButton51, &QPushButton::clicked, this,
            [this] { stepRangeEdit(m_host, Edit41, -1, TafelLengthLowest, TafelLengthHighest); });
    // The range edits share the integration tab's key-up handlers, which test that tab's edits.
    for (QLineEdit *first : {Edit32, Edit34})
        connect(first, &QLineEdit::textEdited, this,
                [this] { m_host.integrationRangeKeyUp(true); });
    // textEdited fires for the user's typing but not for setText, so ranges written by showRanges
    // do not call these handlers.
    for (QLineEdit *last : {Edit33, Edit35})
        connect(last, &QLineEdit::textEdited, this,
                [this] { m_host.integrationRangeKeyUp(false); });
    // toggled also fires when code changes the box, so the setChecked(false) after a finished
    // search requests a redraw of its own if the box was ticked.
    connect(CheckBox65, &QCheckBox::toggled, this,
            [this] { m_host.requestRedraw(data::RedrawCause::View); });
    connect(BitBtn76, &QPushButton::clicked, this, &TafelTab::BitBtn76Click);
    connect(BitBtn75, &QPushButton::clicked, this, &TafelTab::BitBtn75Click);
    connect(BitBtn77, &QPushButton::clicked, this, &TafelTab::BitBtn77Click);
    connect(BitBtn78, &QPushButton::clicked, this, &TafelTab::BitBtn78Click);
    connect(BitBtn79, &QPushButton::clicked, this, &TafelTab::BitBtn79Click);
    connect(BitBtn80, &QPushButton::clicked, this, &TafelTab::BitBtn80Click);
    // The watcher reports later changes only, so the first state is set by the direct call that
    // follows.
    m_host.watchToolPanel(this, [this] { updateButtonVisibility(); });
    updateButtonVisibility();
}

void TafelTab::updateButtonVisibility()
{
    const bool shown = m_host.isFrontToolPage(m_page) && m_host.manualProcessing();
    BitBtn75->setVisible(shown);
    BitBtn77->setVisible(shown);
}

void TafelTab::centreTitle()
{
    // The label must take the size of its new text before its width is used: a 200 pixel title on
    // a 660 pixel panel lands at x = 230. The immediate repaint shows the title even when the
    // caller goes on working without returning to the event loop.
    Label115->adjustSize();
    Label115->move((Panel20->width() - Label115->width()) / 2, Label115->y());
    Label115->repaint();
}

// Stop is enabled exactly when the other three are disabled, so the panel cannot be cancelled or
// its settings reset by button during a search.
void TafelTab::setSearchButtons(bool running)
{
    BitBtn78->setEnabled(!running);
    BitBtn79->setEnabled(!running);
    BitBtn80->setEnabled(!running);
    BitBtn81->setEnabled(running);
}

// Each message is shown by its own call, with its lines kept together, in the order the search
// produced them.
void TafelTab::showMessages(const std::vector<TafelMessage> &messages)
{
    for (const TafelMessage &message : messages) {
        QStringList lines;
        for (const std::string &line : message)
            lines << fromUtf8(line);
        showMessageLines(m_host, lines);
    }
}

void TafelTab::BitBtn76Click()
{
    // The overlay alone fits and reports the lines, with "Показать на диаграмме" on and over
    // E(log(I)) only; the report table's close unticks the box too, so the user may not know.
    // Where it cannot, the report of the last fit goes, so that it is not read as this one's.
    const bool hidden = !m_host.showsResultOnDiagram();
    const bool otherDiagram = m_host.shownDcType() != DcDiagramType::ELogI;
    if (hidden || otherDiagram) {
        Memo3->clear();
        // Both reasons can hold at once, and then both are told in a single message.
        QStringList why;
        if (hidden)
            why << fromUtf8(TafelTexts::ResultsHidden);
        if (otherDiagram)
            why << fromUtf8(TafelTexts::OtherDiagram);
        showMessageLines(m_host, why);
    }
    // Requested in either case: the diagram itself is still redrawn when the lines cannot be.
    m_host.requestRedraw(data::RedrawCause::View);
}

void TafelTab::BitBtn75Click()
{
    QStringList lines;
    for (const std::string_view line : TafelHelpLines())
        lines << fromUtf8(line);
    showMessageLines(m_host, lines);
}

void TafelTab::BitBtn77Click()
{
    // Centred at each click, because the page may have been resized since. A page narrower than
    // the panel gives a negative x: 600 against 730 gives -65, cutting both sides evenly.
    Panel20->move((m_page->width() - Panel20->width()) / 2, Panel20->y());
    Panel20->show();
    Panel20->raise();
}

void TafelTab::BitBtn79Click()
{
    // The typed settings stay in the edits and are there when the panel is shown again.
    Panel20->hide();
}

void TafelTab::BitBtn80Click()
{
    // Only the texts change; they take effect when the next search reads them.
    const TafelSettingsTexts standard = StandardTafelSettingsTexts();
    const std::array<QLineEdit *, 4> edits{Edit38, Edit39, Edit40, Edit41};
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(fromUtf8(standard[i]));
}

// Called for each pair posted during the search and once more with the result. It must run on the
// window's thread, since it touches widgets.
void TafelTab::showRanges(const TafelRanges &ranges)
{
    Edit32->setText(QString::number(ranges.First1));
    Edit33->setText(QString::number(ranges.Last1));
    Edit34->setText(QString::number(ranges.First2));
    Edit35->setText(QString::number(ranges.Last2));
}

// Runs the whole search from one click: validate, lock the buttons, clamp, copy the data, plan,
// preview, compute, then show the result and unlock. After validation there is no early return, so
// the unlocking at the end is reached even with no usable step or a refused plan.
void TafelTab::BitBtn78Click()
{
    // Events are processed while this method is still on the stack, during the preview pause for
    // one, so it could otherwise be entered a second time.
    if (m_searching)
        return;
    // The same separator is used to read the settings and to write them back, so the rewritten
    // texts can be read again next time.
    const char sep = regionalDecimalSeparator();
    // The settings are read before any button changes, so a text that is no number is told and
    // leaves the panel as it was.
    const std::array<QLineEdit *, 4> edits{Edit38, Edit39, Edit40, Edit41};
    TafelSettingsTexts texts;
    for (std::size_t i = 0; i < edits.size(); ++i)
        texts[i] = edits[i]->text().toStdString();
    const Result<TafelSettings> typed = ReadTafelSettings(texts, sep);
    if (!typed) {
        m_host.showMessage(fromUtf8(typed.message()));
        return;
    }

    m_searching = true;
    setSearchButtons(true);
    Label115->setText(fromUtf8(TafelTexts::Running));
    centreTitle();
    // Numbers outside the permitted ranges are adjusted, not refused, and written back so that the
    // user sees the values the search really uses.
    const TafelSettings settings = ClampTafelSettings(*typed);
    const TafelSettingsTexts clamped = TafelSettingsToTexts(settings, sep);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i]->setText(fromUtf8(clamped[i]));
        // Painted at once, because the planning below keeps this thread from its event loop.
        edits[i]->repaint();
    }
    // Cleared before planning, so a refusal that writes no lines does not leave an earlier report
    // standing.
    Memo3->clear();

    // The search works on a copy of the active step taken now: what the user changes while it
    // runs is never read.
    const data::DataSelection &sel = m_host.openData().Selection;
    // With no such step the result is null and an empty curve goes to the planner, which leaves
    // the outcome to the normal path.
    const data::StepRecord *step = StepWithPoints(std::as_const(m_host.openData()), sel.ActiveBlock,
            sel.ActiveCycle, sel.ActiveStep, data::PointKind::Dc);
    TafelCurve curve = step ? CopyTafelCurve(*step) : TafelCurve{};
    const bool preview = m_host.showsResultOnDiagram();
    const processing::ProcessingUnits units = m_host.units();
    const TafelSearchPlan plan =
            PlanTafelSearch(std::move(curve), settings, units.Potential, preview, sep);

    // A minimum at the edge still yields memo lines and possibly a preview worth showing; after
    // other refusals the memo stays empty.
    if (plan.Refusal == TafelRefusal::None || plan.Refusal == TafelRefusal::MinimumAtEdge) {
        QStringList memo;
        for (const std::string &line : plan.MemoLines)
            memo << fromUtf8(line);
        Memo3->setPlainText(memo.join(u'\n'));
        if (preview && !plan.Preview.empty()) {
            // The host takes separate coordinate lists: log current across and potential up, the
            // axes of E(log(I)).
            std::vector<double> x, y;
            for (const TafelPreviewPoint &p : plan.Preview) {
                x.push_back(p.LogCurrent);
                y.push_back(p.Potential);
            }
            m_host.drawToolPreview(x, y);
            // The pause keeps the preview visible for a while before the search starts, and
            // handling events during it lets the window paint.
            common::DelayMs(TafelPreviewPauseMs, [] { QCoreApplication::processEvents(); });
        }
    }

    // The search runs on a worker over its own copy of the plan; each better pair is posted to
    // the range edits, so the user sees it while the search goes on.
    auto outcome = std::make_shared<TafelSearchOutcome>();
    // The worker gets `plan` by value and shares ownership of `outcome`, which this method reads
    // once the call is over. The apply step returned is empty, as the search changes nothing in
    // the open data.
    m_host.runLongTool(BitBtn78, BitBtn81,
            [this, plan, outcome](const ToolControl &control) -> ToolHost::ToolApply {
                *outcome = RunTafelSearch(plan, control, [this](const TafelRanges &r) {
                    // Widgets may be touched only on their own thread, so the update is queued
                    // there. `r` is copied because the reference need not outlive the callback.
                    QMetaObject::invokeMethod(
                            this, [this, r] { showRanges(r); }, Qt::QueuedConnection);
                });
                return {};
            });
    // Written directly as well, so the final ranges do not depend on queued updates having been
    // delivered.
    if (outcome->Found)
        showRanges(outcome->Ranges);
    // The fit results are shared with the window, so they are written here, after the worker's
    // run, and whether or not a pair was found.
    outcome->applyLastTrial(m_host.fit().Results);

    Label115->setText(fromUtf8(TafelTexts::SettingsTitle));
    centreTitle();
    showMessages(outcome->Messages);
    // A search that did not finish leaves the panel open with its settings, though any ranges it
    // found are already in the edits.
    if (outcome->Finished) {
        Panel20->hide();
        // The lines are drawn only with this box clear and over E(log(I)), so both are arranged
        // before the redraw that shows the new fit.
        CheckBox65->setChecked(false);
        m_host.showDcType(DcDiagramType::ELogI);
        m_host.showDisplayMode(DisplayMode::Dc);
        m_host.requestRedraw(data::RedrawCause::View);
    }
    // Comes after runLongTool, which was handed two of these buttons, so the idle state set here
    // is the one that stays.
    setSearchButtons(false);
    m_searching = false;
}

} // namespace ovalis::ui
