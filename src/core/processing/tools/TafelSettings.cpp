/*
 * Carries the four settings of the automatic search between edit texts and numbers. Texts are
 * converted first with no range check, the numbers are then forced into their ranges, and the
 * result is turned back into texts, so the order of use is read, clamp, write back. The position
 * in the text array alone says which setting a text belongs to. Nothing is kept between calls.
 */
#include "core/processing/tools/TafelSettings.h"

#include "core/common/NumericHelpers.h"

#include <algorithm>

namespace ovalis::processing::tools {

// The conversions run in array order inside one try, so a bad first text hides a bad fourth one.
// The partly filled settings are then dropped and only the exception's text goes out.
Result<TafelSettings> ReadTafelSettings(const TafelSettingsTexts &texts, char separator)
{
    TafelSettings s;
    try {
        s.ToleranceMv = common::TypedStrToFloat(texts[0], separator);
        s.WindowMv = common::TypedStrToFloat(texts[1], separator);
        s.Offset = common::CleanStrToInt(texts[2]);
        s.MinLength = common::CleanStrToInt(texts[3]);
    } catch (const common::ConversionError &e) {
        return Error{e.what()};
    }
    return s;
}

TafelSettings ClampTafelSettings(const TafelSettings &typed)
{
    TafelSettings s = typed;
    // The negated test also catches NaN, for which each comparison is false; a plain "less than
    // 0.2" would let it through both limits. So 0.05 and NaN become 0.2, and 35 becomes 20.
    if (!(s.ToleranceMv >= 0.2))
        s.ToleranceMv = 0.2;
    if (s.ToleranceMv > 20.0)
        s.ToleranceMv = 20.0;
    if (!(s.WindowMv >= 10.0))
        s.WindowMv = 10.0;
    if (s.WindowMv > 700.0)
        s.WindowMv = 700.0;
    // An offset of 0 becomes 2 and one of 75 becomes 50.
    s.Offset = std::clamp(s.Offset, TafelOffsetLowest, TafelOffsetHighest);
    s.MinLength = std::clamp(s.MinLength, TafelLengthLowest, TafelLengthHighest);
    return s;
}

// The order of the elements must stay that of ReadTafelSettings, and the separator must be the
// same, for the texts to be read back as the same settings.
TafelSettingsTexts TafelSettingsToTexts(const TafelSettings &settings, char separator)
{
    return {common::FloatToText(settings.ToleranceMv, separator),
            common::FloatToText(settings.WindowMv, separator), std::to_string(settings.Offset),
            std::to_string(settings.MinLength)};
}

TafelSettingsTexts StandardTafelSettingsTexts()
{
    // These repeat the default member values of TafelSettings, so a new default has to be entered
    // in both places. None has a decimal part, so no separator is needed.
    return {"2", "100", "3", "4"};
}

const std::array<std::string_view, 14> &TafelHelpLines()
{
    // Static storage keeps the returned reference valid after the call. Adjacent literals join
    // without a gap, so each fragment carries its own space, and a lost comma would merge two
    // lines and leave the last element empty.
    static constexpr std::array<std::string_view, 14> Lines = {
            "Для работы в автоматическом режиме просто нажмите кнопку автоматического расчета. "
            "Появится панель настроек автоматического расчета.",
            "Скорректируйте, при необходимости, настройки расчета и Выполните автоматический "
            "расчет. При необходимости перейдите после этого к более тонкой ручной обработке.",
            "После выполнения автоматического расчтеа Вы можете вручную скорректировать пределы "
            "аппроксимируемых прямых для получения более точного результата.",
            "",
            "Для работы только в ручном режиме при открытии новой кривой рекомендуется сначала "
            "включить опцию \"Не показывать расчетные прямые\" внизу этой панели ручной "
            "обработки.",
            "(При неправильно выбранных точках данных, оставшихся от предыдущей кривой, "
            "расчтеные прямые могут мешать просмотру диаграммы).",
            "Включите опцию \"Показать на диаграмме\" для результатов ручной обработки, чтобы "
            "видеть выбираемые вами точки данных на диаграмме.",
            "Выберите для первой и второй прямой точки, по которым Вы хотите аппроксимировать "
            "каждую из этих прямых.",
            "После грубой подборки точек данных - отключите опцию \"Не показывать расчетные "
            "прямые\" и подбирайте точки данных более точно по визуальному ходу расчетных прямых.",
            "Программа построит аппроксимированные прямые, а также прямую из найденного "
            "минимального значения тока, так чтобы они все пересеклись в одной точке потенциала "
            "и тока коррозии.",
            "Также программа выведет все расчитанные значения потенциалов и токов.",
            "Проведите более точный выбор точек данных, по которым проводится аппроксимация по "
            "визуальному ходу расчетных прямых.",
            "По разнице между расчетным потенциалом пересечения и потенциалом минимального тока,  "
            "а также по степени горизонтальности прямой, идущей из минимального тока, можно "
            "судить о точности произведенного расчета.",
            "   !!! Важно: аппроксимация в Тафелевских координатах принципиально возможна не для "
            "всех экспериментальных данных, особенно в автоматическом режиме."};
    return Lines;
}

} // namespace ovalis::processing::tools
