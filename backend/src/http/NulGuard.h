#pragma once
// Text that reaches PostgreSQL cannot hold a NUL character: the database
// refuses it, and a value passed as a C string would end at it and arrive cut
// short (a filter naming other rows than the caller's). Every request is
// looked at once, before any route reads it: its path, its query's keys and
// values, its header values, and a JSON or form body's text (storage's bodies
// are stored bytes; its JSON requests meet the check in the JSON reader).
// Bodies of other kinds reach the database through the pool, which refuses a
// NUL in anything it sends.
#include <optional>

#include "errors/Catalogue.h"
#include "http/Message.h"

namespace tv::http {

// The refusal of a request holding a NUL character, shaped for its route's
// clients (auth, storage, or the REST shape the others share); nullopt when
// it holds none.
std::optional<errors::ApiError> refuseNul(const Request& request);

} // namespace tv::http
