#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::test {

/// The number of a reconnection attempt's line ("text|show", of either thread), if it is one.
inline std::optional<int> attemptNumber(const std::string &line)
{
    for (const std::string_view prefix : {"! Восстановление связи с прибором, попытка ",
                 "!!! Восстановление связи с прибором, попытка "}) {
        if (line.starts_with(prefix))
            return std::atoi(line.c_str() + prefix.size());
    }
    return std::nullopt;
}

/// A line an attempt writes before its own when it found no answer: the flush of what the
/// instrument may still send, the port's complaints when it cannot be opened.
inline bool lineOfAFailedAttempt(const std::string &line)
{
    return line == "Обнуление внешнего буфера|0" || line == "Обнуление буфера|0"
            || line.starts_with("Не удалось открыть порт") || line.starts_with("Порт COM");
}

/// A memo line of a reconnection that restored the link, which a reply late on a loaded machine
/// may bring about at any time.
inline bool lineOfARestoredLink(const std::string &line)
{
    return attemptNumber(line) || line == " ! Связь с прибором восстановлена|1"
            || line == "Связь с прибором восстановлена|1" || line == "Обновление каналов|1";
}

/// `lines` without the attempts of a reconnection that found no answer and were followed by
/// another, the attempts after them numbered as if none had failed. On a loaded machine a reply
/// may come after the program stopped waiting for it, and the reconnection tries once more: for
/// a log whose subject is not how many attempts a reconnection takes.
inline std::vector<std::string> withoutFailedAttempts(const std::vector<std::string> &lines)
{
    std::vector<std::string> kept;
    int failed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<int> number = attemptNumber(lines[i]);
        if (!number) {
            kept.push_back(lines[i]);
            continue;
        }
        if (*number == 1)
            failed = 0;
        std::size_t next = i + 1;
        // The next attempt's own lines come before its attempt line: those of an attempt that
        // failed, or the chassis' refresh of one that succeeded.
        while (next < lines.size()
                && (lineOfAFailedAttempt(lines[next]) || lines[next] == "Обновление каналов|1"))
            ++next;
        if (next < lines.size() && attemptNumber(lines[next]) == *number + 1) {
            while (!kept.empty() && lineOfAFailedAttempt(kept.back()))
                kept.pop_back();
            ++failed;
            continue;
        }
        const std::string &text = lines[i];
        const std::size_t digits = text.find_first_of("0123456789", text.find("попытка "));
        const std::size_t bar = text.find('|', digits);
        kept.push_back(
                text.substr(0, digits) + std::to_string(*number - failed) + text.substr(bar));
    }
    return kept;
}

} // namespace ovalis::test
