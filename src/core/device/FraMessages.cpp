/*
 * Keeps the analyser messages together with the number already shown, and builds a message's text
 * from a data record. Each list method holds the mutex for its whole body, so the messages and the
 * shown count change as one. takeUnshown hands out what was appended since the last call and moves
 * the count on, while clear resets both, so that the next listing starts from number 1. The text
 * builder does not touch the list.
 */
#include "core/device/FraMessages.h"

#include "core/device/DataRecord.h"
#include "core/instrument/DeviceConfig.h"

#include <array>
#include <string_view>

namespace ovalis::device {

namespace {

    // Looked up by error code minus 1, so the order of the entries is fixed by the codes. Each
    // text starts with a space because it is joined straight to the frequency number.
    constexpr std::array<std::string_view, 11> ErrorTexts = {
            " Перегрузка по DC току",
            " Перегрузка по DC потенциалу",
            " Недогрузка по DC току",
            " Недогрузка по DC потенциалу",
            " Перегрузка по AC току",
            " Перегрузка по AC потенциалу",
            " Перегрузка по |Z|",
            " Недогрузка по |Z|",
            " Ошибка данных",
            " Недогрузка по |Z| на доп. диап. тока",
            " Превышение частоты на доп. диап. тока",
    };

    std::string rangeText(
            std::string_view opening, int range, const instrument::DeviceConfig &config)
    {
        std::string text(opening);
        text += std::to_string(range) + ": ";
        if (config.hasCurrentRange(range))
            text += config.currentRange(range).Label;
        return text;
    }

    std::string actionText(int code, int range, const instrument::DeviceConfig &config)
    {
        switch (code) {
        case 1:
            return " &&& Переделываю частоту";
        case 2:
            return rangeText(" <<< Загрубил диап. тока № ", range, config);
        case 3:
            return " <<< Загрубил диап. пот-ла";
        case 4:
            return rangeText(" >>> Уменьшил диап. тока № ", range, config);
        case 5:
            return " >>> Уменьшил AC амплитуду";
        // An empty text makes FraMessageText return an empty message for the whole record.
        default:
            return {};
        }
    }

} // namespace

void FraMessages::append(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(std::move(text));
}

std::int32_t FraMessages::count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::int32_t>(m_messages.size());
}

std::int32_t FraMessages::FraShownCount() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

std::string FraMessages::message(std::int32_t n) const
{
    std::lock_guard lock(m_mutex);
    if (n < 1 || static_cast<std::size_t>(n) > m_messages.size())
        return {};
    // Returned as a copy, since a reference into the vector would outlive the lock.
    return m_messages[static_cast<std::size_t>(n - 1)];
}

FraMessages::Unshown FraMessages::takeUnshown()
{
    std::lock_guard lock(m_mutex);
    Unshown unshown;
    unshown.FirstNumber = m_shown + 1;
    // With 5 messages and 3 shown, messages 4 and 5 are copied and FirstNumber is 4; a second call
    // gives an empty list and FirstNumber 6. The start stays inside the vector because the count
    // changes only here and in clear.
    unshown.Messages.assign(m_messages.begin() + m_shown, m_messages.end());
    m_shown = static_cast<std::int32_t>(m_messages.size());
    return unshown;
}

void FraMessages::clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
    m_shown = 0;
}

std::string FraMessageText(const DataRecord &record, const instrument::DeviceConfig &config)
{
    std::string tail;
    if (record.Tag == RecordTag::AnalyserError) {
        // Code 0 is ruled out before the subtraction, which would otherwise index far outside the
        // table.
        if (record.B1 >= 1 && record.B1 <= ErrorTexts.size())
            tail = ErrorTexts[record.B1 - 1u];
    } else if (record.Tag == RecordTag::AnalyserAction) {
        tail = actionText(record.B1, record.B4, config);
    }
    if (tail.empty())
        return {};
    return "F № " + std::to_string(record.middleWord()) + tail;
}

} // namespace ovalis::device
