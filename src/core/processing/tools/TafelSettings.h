#pragma once

#include "core/common/Result.h"

#include <array>
#include <string>
#include <string_view>

namespace ovalis::processing::tools {

/// The settings of the automatic Tafel search (panel "Настройки автоматического расчета").
struct TafelSettings
{
    double ToleranceMv = 2.0; ///< Edit38: intersection potential against the minimum's, mV
    double WindowMv = 100.0; ///< Edit39: reach of the search around the minimum's potential, mV
    int Offset = 3; ///< Edit40: points between the current minimum and each line
    int MinLength = 4; ///< Edit41: a line spans at least MinLength + 1 points
};

/// The four edits' texts, in the order Edit38, Edit39, Edit40, Edit41.
using TafelSettingsTexts = std::array<std::string, 4>;

/// Converts the typed texts (tolerance and window as reals, offset and length as integers)
/// without clamping them, or gives the message on the first that is no number; `separator` is
/// the regional decimal separator.
Result<TafelSettings> ReadTafelSettings(const TafelSettingsTexts &texts, char separator);

/// The settings kept within their ranges: tolerance 0.2..20 mV, window 10..700 mV (a window that
/// is not a number becomes 10), offset 2..50, length 2..100.
TafelSettings ClampTafelSettings(const TafelSettings &typed);

/// The texts the edits show for `settings`, written back after clamping.
TafelSettingsTexts TafelSettingsToTexts(const TafelSettings &settings, char separator);

/// What "Стандартные" writes into the edits.
TafelSettingsTexts StandardTafelSettingsTexts();

/// Lowest and highest values of the offset and length steppers.
constexpr int TafelOffsetLowest = 2;
constexpr int TafelOffsetHighest = 50;
constexpr int TafelLengthLowest = 2;
constexpr int TafelLengthHighest = 100;

/// Texts of the Tafel tab.
namespace TafelTexts {
    constexpr std::string_view Running =
            "Идет расчет. Прогресс в статусной панели снизу этого окна";
    constexpr std::string_view SettingsTitle = "Настройки автоматического расчета";
    constexpr std::string_view ZeroCurrent = "Расчет для выбранных данных невозможен! Данные тока "
                                             "равны нулю! Выберите другой шаг или цикл или блок "
                                             "данных";
    constexpr std::string_view TooShort = "Автоматический расчет для выбранных данных невозможен! "
                                          "слишком короткий массив данных для выбранных настроек";
    constexpr std::string_view MinimumAtEdge =
            "Автоматический расчет для выбранных данных невозможен! Минимум тока слишком близок "
            "к краям обрабатываемого массива данных. Поменяйте настройки автоматического расчета "
            "на более грубые и попробуйте снова.";
    /// "Перерисовать" while the overlay, which alone fits and reports the lines, is off.
    constexpr std::string_view ResultsHidden =
            "Перерасчет тафелевских прямых невозможен! Опция \"Показать на диаграмме\" "
            "выключена, а прямые рассчитываются и рисуются только вместе с ней. Включите эту "
            "опцию";
    /// "Перерисовать" over a diagram on which the overlay does not fit the lines.
    constexpr std::string_view OtherDiagram =
            "Перерасчет тафелевских прямых невозможен! Прямые рассчитываются и рисуются только "
            "на диаграмме E(log(I)), а выбрана другая диаграмма. Выберите диаграмму E(log(I))";
    constexpr std::array<std::string_view, 5> NotFound = {
            "Автоматический расчет для выбранных данных не удался! Поменяйте настройки "
            "автоматического расчета на более грубые и попробуйте снова. Возможные рекомендации:",
            "Увеличить погрешность поиска потенциала пересечения прямых,",
            "Увеличить окно поиска потенциала пересечения,",
            "Уменьшить отступ точек данных от минимума тока,",
            "Уменьшить количество точек для аппроксимации."};
} // namespace TafelTexts

/// The lines of the tab's help ("Помощь и описание"), in order; the fourth is empty.
const std::array<std::string_view, 14> &TafelHelpLines();

} // namespace ovalis::processing::tools
