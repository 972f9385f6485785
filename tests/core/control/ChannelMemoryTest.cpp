/*
 * Checks two texts about data in a channel's memory: the question asked before a start erases it,
 * and the notice after a download was cut short. Both are worked out from byte counts, comparing
 * what was written with what was read, and for the question also with what was read but not saved.
 * The texts are compared whole, so any change of wording has to be made here too.
 */
#include "core/control/ChannelMemory.h"

#include "core/device/SharedState.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ovalis::control {
namespace {

    TEST(ChannelMemory, AStartAsksBeforeItErasesDataNotReadOrNotSaved)
    {
        struct Case
        {
            const char *name;
            std::optional<std::int32_t> written; ///< none: no status read in this connection
            std::int32_t read;
            std::optional<std::string> question;
            std::int32_t notSaved = 0; ///< bytes read whose save failed
        };

        // The sizes are consistent with 5 bytes a record: 3610 bytes are 722 records, and with
        // 1000 read the remaining 2610 are 522. Reading past the end, 4096 against 3610, leaves
        // nothing to ask about. After a failed save the question counts the whole memory again,
        // even if only 1000 bytes were read, and an empty memory asks nothing whatever the failed
        // save left behind.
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
                {"a run read to its end whose save failed", 3610, 3610,
                        "В памяти канала 3 есть данные, прочитанные, но не сохраненные на диск "
                        "(записей: 722, 3610 байт). Загрузить и сохранить их можно кнопкой "
                        "\"⇩\". Запуск сотрет их. Запустить работу?",
                        3610},
                {"a run read in part whose save failed", 3610, 1000,
                        "В памяти канала 3 есть данные, прочитанные, но не сохраненные на диск "
                        "(записей: 722, 3610 байт). Загрузить и сохранить их можно кнопкой "
                        "\"⇩\". Запуск сотрет их. Запустить работу?",
                        1000},
                {"an emptied memory after a failed save", 0, 0, std::nullopt, 3610},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            device::SharedState state;
            // Without a status the state must not look like an empty memory: not knowing leads to
            // a question of its own, not to a silent start.
            if (c.written) {
                device::ChannelStatus status;
                status.WorkState = 1;
                status.WritePointer = *c.written;
                state.setChannelStatus(3, status);
            }
            state.DataReadPointer[3] = c.read;
            state.ReadNotSaved[3] = c.notSaved;
            EXPECT_EQ(erasureQuestion(state, 3), c.question);
        }
    }

    // A download cut short says how much of the data it read, never as the whole of them.
    TEST(ChannelMemory, ADownloadCutShortSaysHowMuchItRead)
    {
        using device::DownloadEnd;

        struct Case
        {
            const char *name;
            // With one channel the text speaks of the instrument's memory and leaves out the
            // channel number; with eight it names the channel.
            int channels;
            DownloadEnd end;
            char separator;
            std::string text;
        };

        // 47610 of 144000 is 33.0625 percent, shown as 33,06. 143999 of 144000 is 99.9993 percent
        // and must be cut to 99.99, since rounding would show 100 for an incomplete download. Zero
        // is shown without decimals, and with no known end both the total and the percentage are
        // left out.
        const Case cases[] = {
                {"a chassis channel", 8, {DownloadEnd::Kind::CutShort, 47610, 144000}, ',',
                        "Канал 2, загрузка экспериментальных данных прервана: прочитано 47610 из "
                        "144000 байт данных в памяти канала (33,06%); остальные данные остались в "
                        "приборе"},
                {"one byte short of the whole", 1, {DownloadEnd::Kind::CutShort, 143999, 144000},
                        '.',
                        "Загрузка экспериментальных данных прервана: прочитано 143999 из 144000 "
                        "байт данных в памяти прибора (99.99%); остальные данные остались в "
                        "приборе"},
                {"nothing read of the largest memory", 8, {DownloadEnd::Kind::CutShort, 0, 4100000},
                        ',',
                        "Канал 2, загрузка экспериментальных данных прервана: прочитано 0 из "
                        "4100000 байт данных в памяти канала (0%); остальные данные остались в "
                        "приборе"},
                {"no end known", 8, {DownloadEnd::Kind::CutShort, 4500, std::nullopt}, ',',
                        "Канал 2, загрузка экспериментальных данных прервана: прочитано 4500 байт "
                        "данных в памяти канала; остальные данные остались в приборе"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // The channel number is 2 in all cases, also in the single-channel one, where it must
            // not appear in the text.
            EXPECT_EQ(downloadCutShortText(2, c.channels, c.end, c.separator), c.text);
        }
    }

} // namespace
} // namespace ovalis::control
