// One memory budget for the whole SQL service, over every database at once: SQLite's own memory
// (pages of the caches, temporary tables kept in memory, sorts, values being built) is held under
// a hard limit of the process that no statement can change, and the answers being written or on
// their way to a page are counted in a ledger of their own. Past either bound a statement fails
// with an error saying so, and memory is given back as soon as the answer has been sent.
//
//     AnswerReservation reservation;
//     if (!reservation.grow_to(text.size())) return refuse();   // 16 answers at once cannot all fit
//     answer.held = reservation.share();                       // given back when the answer goes
#pragma once

#include <cstddef>
#include <memory>

namespace tourvane {

// SQLite's memory in the whole process, set once before the first database opens.
inline constexpr std::size_t max_sqlite_heap_bytes = std::size_t(512) << 20;
// The answers of every database together.
inline constexpr std::size_t max_answers_bytes = std::size_t(512) << 20;

// Sets SQLite's hard heap limit once per process.
void limit_sqlite_heap();

class AnswerReservation {
public:
    AnswerReservation() = default;
    AnswerReservation(AnswerReservation const&) = delete;
    AnswerReservation& operator=(AnswerReservation const&) = delete;
    AnswerReservation(AnswerReservation&&) noexcept;
    ~AnswerReservation();

    // Reserves up to `bytes` in all (in steps, so that a growing answer asks rarely); false when
    // the answers of every database would take more than max_answers_bytes.
    bool grow_to(std::size_t bytes);
    std::size_t reserved() const { return m_reserved; }
    // Moves the reservation into a holder that gives it back when the last copy goes.
    std::shared_ptr<void> share() &&;

    // What every reservation holds now.
    static std::size_t reserved_in_all();

private:
    std::size_t m_reserved{0};
};

} // namespace tourvane
