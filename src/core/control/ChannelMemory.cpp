/*
 * Builds the Russian texts about data left in a channel's memory: unread, cut short, not begun or
 * read but not saved, and the question before a start that erases them. Most of the functions only
 * format their arguments; the erasure question alone reads the shared state. Where a channel count
 * is passed, the channel is named only when there is more than one.
 */
#include "core/control/ChannelMemory.h"

#include "core/common/NumericHelpers.h"
#include "core/device/IdleMemory.h"
#include "core/device/SharedState.h"

namespace ovalis::control {

std::string unreadMemoryText(int ch, std::int32_t unreadBytes)
{
    return "В памяти канала " + std::to_string(ch) + " есть данные, не загруженные в компьютер ("
            + device::memoryAmountText(unreadBytes)
            + "). Загрузить их можно кнопкой \"⇩\"; запуск работы в этом канале сотрет их.";
}

std::string emptyMemoryText(int ch)
{
    return "В памяти канала " + std::to_string(ch) + " нет данных";
}

std::string downloadCutShortText(
        int ch, int channelCount, const device::DownloadEnd &end, char separator)
{
    std::string text = channelCount > 1
            ? "Канал " + std::to_string(ch) + ", загрузка экспериментальных данных прервана: "
            : std::string("Загрузка экспериментальных данных прервана: ");
    const std::string memory = channelCount > 1 ? "канала" : "прибора";
    // Without a known, positive total there is nothing to divide by, so the text gives the bytes
    // read alone.
    if (end.DataBytes && *end.DataBytes > 0) {
        // Widened to 64 bits before multiplying, since a 32-bit product would overflow above
        // 214748 bytes. Integer division drops the remainder: 29999 of 30000 bytes gives 9999,
        // shown as 99.99 and not as 100.
        const std::int64_t hundredths = std::int64_t{end.BytesRead} * 10000 / *end.DataBytes;
        const double share = static_cast<double>(hundredths) / 100.0;
        text += "прочитано " + std::to_string(end.BytesRead) + " из "
                + std::to_string(*end.DataBytes) + " байт данных в памяти " + memory + " ("
                + common::FloatToText(share, separator) + "%)";
    } else {
        text += "прочитано " + std::to_string(end.BytesRead) + " байт данных в памяти " + memory;
    }
    return text + "; остальные данные остались в приборе";
}

std::string linkLostRunText(int ch, int channelCount, std::int32_t bytesRead)
{
    const std::string memory = channelCount > 1 ? "канала" : "прибора";
    // The parentheses keep the common tail on both wordings: + binds tighter than ?:, so without
    // them a named channel's text would end before the byte count.
    return (channelCount > 1 ? "Канал " + std::to_string(ch)
                                   + ", связь с прибором потеряна во "
                                     "время работы: "
                             : std::string("Связь с прибором потеряна во время работы: "))
            + "прочитано " + std::to_string(bytesRead) + " байт данных в памяти " + memory
            + "; работа и остальные ее данные остались в приборе";
}

std::string loadNotBegunText(int ch, int channelCount)
{
    return (channelCount > 1 ? "Данные канала " + std::to_string(ch) : std::string("Данные"))
            + " не загружены: прибор отключен до начала их загрузки. Данные остались в приборе; "
              "после следующего подключения их можно будет загрузить кнопкой \"⇩\"";
}

std::string readNotSavedText(int ch, int channelCount)
{
    const std::string data =
            channelCount > 1 ? "Данные канала " + std::to_string(ch) : std::string("Данные");
    const std::string start =
            channelCount > 1 ? "запуск работы в этом канале" : std::string("запуск работы");
    return data + " остаются только в памяти прибора: " + start
            + " сотрет их. Когда в папку можно будет записать файлы, загрузите и сохраните их "
              "заново кнопкой \"⇩\"";
}

std::optional<std::string> erasureQuestion(const device::SharedState &state, int ch)
{
    const std::string channel = std::to_string(ch);
    // Empty while the status is unknown, which has to be tested before the value is used; that
    // case asks the question instead of letting the start pass.
    const std::optional<std::int32_t> unread = state.unreadBytes(ch);
    if (!unread)
        return "Состояние канала " + channel
                + " еще не прочитано: в его памяти могут быть данные, не загруженные в компьютер. "
                  "Запуск сотрет их. Запустить работу?";
    // The amount for a run read but not saved comes from the write pointer, as the unread count
    // may already be 0. With 0 unread, 5000 written and ReadNotSaved set, the question names 5000
    // bytes; testing the unread count first would return no question.
    const std::int32_t written = state.channelStatus(ch).WritePointer;
    // Read to its end, a run whose save failed owes nothing to the read pointer: only the
    // instrument still holds it.
    if (state.ReadNotSaved[ch].load() > 0 && written > 0)
        return "В памяти канала " + channel
                + " есть данные, прочитанные, но не сохраненные на диск ("
                + device::memoryAmountText(written)
                + "). Загрузить и сохранить их можно кнопкой \"⇩\". Запуск сотрет их. "
                  "Запустить работу?";
    if (*unread <= 0)
        return std::nullopt;
    return "В памяти канала " + channel + " есть данные, не загруженные в компьютер ("
            + device::memoryAmountText(*unread) + "). Запуск сотрет их. Запустить работу?";
}

} // namespace ovalis::control
