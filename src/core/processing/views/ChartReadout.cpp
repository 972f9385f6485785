/*
 * Builds the status-panel texts for presses and clicks on the charts and supplies the context-help
 * texts. A press yields placeholder panels, and a click on a series point can then replace them
 * with the axis values and the stored data of that point. Series points count from 0 while stored
 * arrays are read from 1, so both click functions look up k + 1. Panels 0 and 1 print the chart
 * coordinates with the unit of the chosen axes, whereas panel 2 prints the stored numbers without
 * any display factor.
 */
#include "core/processing/views/ChartReadout.h"

#include "core/common/NumericHelpers.h"
#include "core/data/StepWalk.h"

#include <cstddef>

namespace ovalis::processing {

namespace {

    constexpr const char *NoData = "Нет данных";

    // Rounding comes before the conversion, so the text is made from the shortened number and not
    // from the full double.
    std::string rs5(double v, char separator)
    {
        return common::FloatToText(common::RoundSignificant5(v), separator);
    }

    // The head can stay a plain C string because rs5 returns a std::string, which makes the first
    // + a string concatenation. An empty unit leaves a trailing space after the number.
    std::string axisPanels(const char *head, double v, const std::string &unit, char separator)
    {
        return head + rs5(v, separator) + " " + unit;
    }

} // namespace

ReadoutPanels chart1PressPanels(bool checkBox3)
{
    // The empty third text clears the point read-out of an earlier click, so it cannot be taken
    // for the new one.
    return {NoData, checkBox3 ? NoData : "Включите выделение активного шага", ""};
}

ReadoutPanels chart3PressPanels()
{
    return {NoData, NoData, ""};
}

std::optional<ReadoutPanels> Chart1ClickSeries(const data::StepRecord &s, int k, double x, double y,
        DcDiagramType diagram, const UnitChoice &units, char separator)
{
    // With DcCount 5, a click on k = 4 reads stored point 5, while k = 5 asks for point 6 and
    // gives no read-out.
    const int p = k + 1;
    const auto at = static_cast<std::size_t>(p);
    // The k < 0 test must come before any indexing, since a negative k can wrap to a huge index in
    // the cast above. The sizes are tested separately because the count alone does not prove that
    // all three arrays reach the point.
    if (k < 0 || p > s.DcCount || at >= s.T.size() || at >= s.E.size() || at >= s.I.size())
        return std::nullopt;
    const ProcessingUnits u = processingUnits(units);
    // Only the unit names are looked up here; x and y are printed as passed, so the caller must
    // give them in the units the axes show.
    const std::string horizontal = dcUnitName(dcAxes(diagram).Horizontal, u);
    const std::string vertical = dcUnitName(dcAxes(diagram).Vertical, u);
    ReadoutPanels out;
    out.Panel0 = axisPanels("По горизонтали: ", x, horizontal, separator);
    out.Panel1 = axisPanels("По вертикали: ", y, vertical, separator);
    out.Panel2 = "Точка N " + rs5(p, separator) + ",   T=" + rs5(s.T[at], separator)
            + " c,   E=" + rs5(s.E[at], separator) + " В,   I=" + rs5(s.I[at], separator) + " А";
    return out;
}

// Unlike the Chart1 read-out this one has no empty result: the axis panels are filled even when no
// step matches, and panel 2 then stays blank.
ReadoutPanels Chart3ClickSeries(const data::OpenDataStore &store, const SeriesOfStep &isSeries,
        int k, double x, double y, AcDiagramType diagram, const UnitChoice &units, char separator)
{
    const ProcessingUnits u = processingUnits(units);
    // Also true for X(F), so the unit choices below must test xf first; otherwise that view would
    // be labelled in hertz.
    const bool overFrequency = diagram != AcDiagramType::ImRe && diagram != AcDiagramType::ReIm;
    // A spectrum or correlation view has axes of its own kind (log F or lag, an amplitude in the
    // DC unit or a count), titled on the chart: no impedance unit fits them.
    const bool xf = diagram == AcDiagramType::XF;
    const std::string horizontal = xf ? "" : overFrequency ? "Гц" : u.ImpedanceName;
    // The phase diagram is the only one with degrees on its vertical axis; the other impedance
    // views, both planes included, use the impedance unit.
    const std::string vertical = xf            ? ""
            : diagram == AcDiagramType::PhaseF ? "грд."
                                               : u.ImpedanceName;
    ReadoutPanels out;
    out.Panel0 = axisPanels("По горизонтали: ", x, horizontal, separator);
    out.Panel1 = axisPanels("По вертикали: ", y, vertical, separator);
    const int p = k + 1;
    const auto at = static_cast<std::size_t>(p);
    // Without a valid point the axis values are still worth showing, so the panels go back with
    // panel 2 empty.
    if (k < 0)
        return out;
    data::forEachStep(store, [&](int b, int c, int st, const data::StepRecord &s) {
        // A return inside the lambda only skips the current step and the walk goes on. Each later
        // match overwrites panel 2, and a later match too short to hold the point leaves the
        // earlier text in place.
        if (!isSeries(b, c, st))
            return;
        // A spectrum or correlation result is drawn for a step without impedance points too,
        // so only the impedance views ask for them.
        if (diagram == AcDiagramType::XF) {
            const data::SpectrumEntry &e = store.Spectra.at(b, c, st);
            // p is at least 1 here, so a spectrum with a count of 0 is turned away by the first
            // test.
            if (p > e.PointCount || at >= e.X.size() || at >= e.F.size())
                return;
            // The spectrum value is printed as stored, without the factor the curve was drawn
            // with, and so can differ from the vertical value in panel 1.
            out.Panel2 = "Точка N " + rs5(p, separator) + ",   F=" + rs5(e.F[at], separator)
                    + " Гц,   X=" + rs5(e.X[at], separator);
            return;
        }
        if (s.AcCount <= 0 || p > s.AcCount || at >= s.F.size() || at >= s.Re.size()
                || at >= s.Im.size())
            return;
        // Re and Im are given in ohms even when the axes use another impedance unit, so the two
        // sets of panels can differ by that unit's factor.
        out.Panel2 = "Точка N " + rs5(p, separator) + ",   F=" + rs5(s.F[at], separator)
                + " Гц,   Re=" + rs5(s.Re[at], separator) + " Ом,   Im=" + rs5(s.Im[at], separator)
                + " Ом";
    });
    return out;
}

// The lists are built once, on the first call, and live until the program ends, so the returned
// reference stays valid and a caller may keep it.
const std::vector<std::string> &contextHelpLines(HelpArea area)
{
    static const std::vector<std::string> panel2{
            "В этой панели Вы можете выбрать типы осей диаграммы.", ""};
    // Adjacent literals join into one text and only a comma starts the next entry. A lost comma
    // would compile and silently merge two help lines.
    static const std::vector<std::string> panel5{
            "В этой панели Вы можете выбрать толщину линий, которыми отображаются данные, а также "
            "выделение активного шага данных.",
            "Обработка данных будет расширяться в следующих версиях программы: новые версии "
            "можно загрузить в разделе загрузок на сайте производителя прибора."};
    static const std::vector<std::string> panel9{
            "В этой панели находятся элементы управления, с помощью которых Вы можете открыть "
            "настройки диаграммы обработки, отчетную текстовую таблицу, графическую таблицу шагов "
            "и циклов, а также текстовую таблицу с данными активного шага.",
            ""};
    static const std::vector<std::string> panel10{
            "В этой панели Вы можете менять свойства диаграммы: оси, цвета, подписи и тп.", ""};
    static const std::vector<std::string> panel8{
            "Эта панель отображает номера активного блока, цикла, шага и точки данных.",
            "Активному шагу может быть включено выделение на диаграмме."};
    // The entries are shown in the order they stand in, the first one opening the help, so a new
    // text belongs where it should be read.
    static const std::vector<std::string> grid2{
            "Это графическая таблица всех открытых данных. По горизонтали отображаются шаги "
            "данных, по вертикали - блоки данных и циклы.",
            "Каждая строчка соответствуют одному циклу данных. Каждая колонка - шагу. Таким "
            "образом каждая клетка соответствует одному шагу в цикле данных.",
            "Двойным щелчком по клетке шага, можно включить/выключить его отображение на "
            "диаграмме.",
            "Цвета клеток: серый цвет как у панелей вокруг - данных в шаге нет; цвет фона "
            "диаграммы (обычно он белый)  - данные есть, но не отображаются на диаграмме; Иные "
            "цвета - данные есть и отображаются и цвет соответствует назначенному цвету этих "
            "данных.",
            "Активный шаг и цикл выделяются кружком. Его цвет серый, если данных нет; он цвета "
            "данных, если они есть и не отображаются; он белый, если данные есть и отображаются "
            "на диаграмме."};
    static const std::vector<std::string> grid1{
            "Это текстовая таблица, в которой выводятся данные времени, тока и потенциала для "
            "активного блока, цикла и шага данных.",
            "Выбранная строка в этой таблице задает активную точку, которая выделяется на "
            "диаграмме крестиком. Чтобы он стал виден, необходимо включить отображение активного "
            "шага.",
            "Цвета клеток этой таблицы: серый - данные не отображаются на диаграмме или их нет; "
            "цвет фона диаграммы (обычно он белый) - данные есть и отображаются на диаграмме."};
    static const std::vector<std::string> grid3{
            "В этой отчетной текстовой таблице выводятся некоторые свойства циклов и шагов данных "
            "для активного блока данных.",
            "Эта таблица очень похожа на такую же таблицу в диаграмме измерения, но имеет больше "
            "столбцов-параметров, которые можно отобразить.",
            "Выбор строки (мышью или клавиатурой) в этой таблице задает активный шаг или цикл.",
            "Какие даные отображать в этой таблице можно выбрать, нажав кнопку настроек справа "
            "от нее.",
            "Цвета клеток этой таблицы: серый без текста  - данных нет; серый с текстом данные "
            "есть, но они не отображаются на диаграмме; цвет фона диаграммы (обычно он белый) с "
            "цветным текстом - данные есть и отображаются на диаграмме (цветом текста)."};
    // There is no default label, which lets a compiler warn when a new area is added without a
    // case.
    switch (area) {
    case HelpArea::Panel2:
        return panel2;
    case HelpArea::Panel5:
        return panel5;
    case HelpArea::Panel9:
        return panel9;
    case HelpArea::Panel10:
        return panel10;
    case HelpArea::Panel8:
        return panel8;
    case HelpArea::StringGrid2:
        return grid2;
    case HelpArea::StringGrid1:
        return grid1;
    case HelpArea::StringGrid3:
        break;
    }
    // StringGrid3 breaks out of the switch to reach this return, which also gives a value outside
    // the enumeration a valid list.
    return grid3;
}

} // namespace ovalis::processing
