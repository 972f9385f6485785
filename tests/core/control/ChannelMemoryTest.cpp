#include "core/control/ChannelMemory.h"

#include "core/device/SharedState.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ovalis::control {
namespace {

    TEST(ChannelMemory, AStartAsksBeforeItErasesDataNotRead)
    {
        struct Case
        {
            const char *name;
            std::optional<std::int32_t> written; ///< none: no status read in this connection
            std::int32_t read;
            std::optional<std::string> question;
        };

        const Case cases[] = {
                {"an empty memory", 0, 0, std::nullopt},
                {"a run read to its end", 3610, 3610, std::nullopt},
                {"a run read past its last block", 3610, 4096, std::nullopt},
                {"a run never read", 3610, 0,
                        "В памяти канала 3 есть данные, не загруженные в компьютер (записей: 722, "
                        "3610 байт). Запуск сотрет их. Запустить работу?"},
                {"a run read in part", 3610, 1000,
                        "В памяти канала 3 есть данные, не загруженные в компьютер (записей: 522, "
                        "2610 байт). Запуск сотрет их. Запустить работу?"},
                {"a status not read yet", std::nullopt, 0,
                        "Состояние канала 3 еще не прочитано: в его памяти могут быть данные, не "
                        "загруженные в компьютер. Запуск сотрет их. Запустить работу?"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            device::SharedState state;
            if (c.written) {
                device::ChannelStatus status;
                status.WorkState = 1;
                status.WritePointer = *c.written;
                state.setChannelStatus(3, status);
            }
            state.DataReadPointer[3] = c.read;
            EXPECT_EQ(erasureQuestion(state, 3), c.question);
        }
    }

} // namespace
} // namespace ovalis::control
