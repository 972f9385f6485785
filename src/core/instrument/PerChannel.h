#pragma once

#include <array>
#include <stdexcept>
#include <string>

namespace ovalis::instrument {

constexpr int MaxChannels = 8;

/// True for the channel numbers 1..8 that every per-channel table accepts.
constexpr bool isChannel(int ch)
{
    return ch >= 1 && ch <= MaxChannels;
}

/// Eight values addressed by channel number 1..8; any other number throws instead of
/// touching memory outside the table.
template <typename T> class PerChannel
{
public:
    T &operator[](int ch) { return m_items[index(ch)]; }

    const T &operator[](int ch) const { return m_items[index(ch)]; }

    auto begin() { return m_items.begin(); }

    auto end() { return m_items.end(); }

    auto begin() const { return m_items.begin(); }

    auto end() const { return m_items.end(); }

private:
    static std::size_t index(int ch)
    {
        if (!isChannel(ch))
            throw std::out_of_range("channel " + std::to_string(ch));
        return static_cast<std::size_t>(ch - 1);
    }

    std::array<T, MaxChannels> m_items{};
};

} // namespace ovalis::instrument
