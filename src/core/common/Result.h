#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ovalis {

/// The failure of one of our own operations: the Russian text the user will see.
struct Error
{
    std::string message;
};

/// A value or the message that explains why there is none.
template <typename T> class Result
{
public:
    Result(T value) : m_data(std::move(value)) { }

    Result(Error error) : m_data(std::move(error)) { }

    bool ok() const { return std::holds_alternative<T>(m_data); }

    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_data); }

    T &value() & { return std::get<T>(m_data); }

    T &&value() && { return std::get<T>(std::move(m_data)); }

    const T &operator*() const & { return value(); }

    const T *operator->() const { return &value(); }

    const std::string &message() const { return std::get<Error>(m_data).message; }

private:
    std::variant<T, Error> m_data;
};

/// Success or a message, for operations that produce nothing.
class Status
{
public:
    Status() = default;

    Status(Error error) : m_error(std::move(error.message)) { }

    static Status success() { return {}; }

    bool ok() const { return !m_error.has_value(); }

    explicit operator bool() const { return ok(); }

    const std::string &message() const { return *m_error; }

private:
    std::optional<std::string> m_error;
};

} // namespace ovalis
