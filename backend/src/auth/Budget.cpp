/*
 * Prefixes each subject with the budget's kind before asking the limiter, so the budgets keep
 * separate buckets in one store.
 */
#include "auth/Budget.h"

namespace tv::auth {

std::optional<int> Budget::admit(const std::string& subject) {
    return limiter_.wouldWait(key(subject), limit());
}

std::optional<int> Budget::record(const std::string& subject) {
    return limiter_.take(key(subject), limit());
}

void Budget::forget(const std::string& subject) {
    limiter_.forget(key(subject));
}

} // namespace tv::auth
