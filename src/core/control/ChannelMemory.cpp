#include "core/control/ChannelMemory.h"

#include "core/device/IdleMemory.h"
#include "core/device/SharedState.h"

namespace ovalis::control {

std::string unreadMemoryText(int ch, std::int32_t unreadBytes)
{
    return "В памяти канала " + std::to_string(ch) + " есть данные, не загруженные в компьютер ("
            + device::memoryAmountText(unreadBytes)
            + "). Загрузить их можно кнопкой \"⇩\"; запуск работы в этом канале сотрет их.";
}

std::optional<std::string> erasureQuestion(const device::SharedState &state, int ch)
{
    const std::string channel = std::to_string(ch);
    const std::optional<std::int32_t> unread = state.unreadBytes(ch);
    if (!unread)
        return "Состояние канала " + channel
                + " еще не прочитано: в его памяти могут быть данные, не загруженные в компьютер. "
                  "Запуск сотрет их. Запустить работу?";
    if (*unread <= 0)
        return std::nullopt;
    return "В памяти канала " + channel + " есть данные, не загруженные в компьютер ("
            + device::memoryAmountText(*unread) + "). Запуск сотрет их. Запустить работу?";
}

} // namespace ovalis::control
