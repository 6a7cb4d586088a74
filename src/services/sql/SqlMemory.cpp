/*
 * Caps SQLite's heap for the process and counts answer bytes in one atomic total that reservations
 * raise and their destructors lower.
 */
#include "services/sql/SqlMemory.h"

#include <atomic>
#include <mutex>
#include <sqlite3.h>
#include <utility>

namespace tourvane {

static std::atomic<std::size_t> s_reserved{0};

void limit_sqlite_heap() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { sqlite3_hard_heap_limit64(sqlite3_int64(max_sqlite_heap_bytes)); });
}

// Leaves zero in the source, so its destructor gives nothing back twice.
AnswerReservation::AnswerReservation(AnswerReservation&& other) noexcept
    : m_reserved(std::exchange(other.m_reserved, 0)) {
}

AnswerReservation::~AnswerReservation() {
    if (m_reserved)
        s_reserved.fetch_sub(m_reserved);
}

bool AnswerReservation::grow_to(std::size_t bytes) {
    if (bytes <= m_reserved)
        return true;
    static constexpr std::size_t step = std::size_t(1) << 20;
    // Rounds up to whole steps of 1048576: asking for 1048577 bytes reserves 2097152.
    auto wanted = (bytes + step - 1) / step * step;
    auto more = wanted - m_reserved;
    auto held = s_reserved.load();
    // A failed exchange reloads held, so the bound is checked against the newest total.
    do {
        if (held + more > max_answers_bytes)
            return false;
    } while (!s_reserved.compare_exchange_weak(held, held + more));
    m_reserved = wanted;
    return true;
}

std::shared_ptr<void> AnswerReservation::share() && {
    return std::make_shared<AnswerReservation>(std::move(*this));
}

std::size_t AnswerReservation::reserved_in_all() {
    return s_reserved.load();
}

} // namespace tourvane
