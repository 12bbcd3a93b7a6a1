// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <string>
#include <utility>
#include <variant>

// Why an operation of the core failed: the step it was in, the file concerned, the
// operator's text (without the system's reason) and errno (0 when the system gave none).
// Turned into the operator's texts at one reporting point.
struct Failure {
    std::string step;
    std::string path;
    std::string message;
    int errorNumber = 0;
};

// A value or the failure that kept it from being made (std::expected in spirit).
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Failure& error() const& { return std::get<1>(m_state); }
    Failure&& error() && { return std::get<1>(std::move(m_state)); }

private:
    std::variant<T, Failure> m_state;
};

// Success with nothing to hand back, or a failure.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_failure(std::move(failure)), m_failed(true) {}

    bool ok() const noexcept { return !m_failed; }
    explicit operator bool() const noexcept { return ok(); }
    const Failure& error() const& { return m_failure; }
    Failure&& error() && { return std::move(m_failure); }

private:
    Failure m_failure;
    bool m_failed = false;
};

// A failure carrying the current errno.
inline Failure FailureFromErrno(std::string step, std::string path, std::string message) {
    return Failure{std::move(step), std::move(path), std::move(message), errno};
}
