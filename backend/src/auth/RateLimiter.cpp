#include "auth/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tv::auth {

RateLimiter::Bucket& RateLimiter::refilled(const std::string& key, const RateLimit& limit,
                                           Clock::time_point now) {
    auto found = buckets_.find(key);
    if (found == buckets_.end()) {
        if (buckets_.size() >= kMaxKeys)
            forgetFullBuckets(now);
        Bucket fresh;
        fresh.tokens = limit.count;
        fresh.updated = now;
        found = buckets_.emplace(key, fresh).first;
    }
    Bucket& bucket = found->second;
    bucket.capacity = limit.count;
    bucket.perSecond =
        static_cast<double>(limit.count) / static_cast<double>(std::max<long>(1, limit.window.count()));
    double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
    if (elapsed > 0) {
        bucket.tokens = std::min(bucket.capacity, bucket.tokens + elapsed * bucket.perSecond);
        bucket.updated = now;
    }
    return bucket;
}

// A full bucket holds nothing worth remembering: dropping it answers the same.
// Should the keys still be too many (a flood of distinct addresses), the
// oldest half goes.
void RateLimiter::forgetFullBuckets(Clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) {
        const Bucket& b = entry.second;
        double elapsed = std::chrono::duration<double>(now - b.updated).count();
        return b.tokens + elapsed * b.perSecond >= b.capacity;
    });
    if (buckets_.size() < kMaxKeys / 2)
        return;
    std::vector<Clock::time_point> times;
    times.reserve(buckets_.size());
    for (const auto& [_, b] : buckets_)
        times.push_back(b.updated);
    auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    const auto cutoff = *middle;
    std::erase_if(buckets_, [&](const auto& entry) { return entry.second.updated < cutoff; });
}

std::optional<int> RateLimiter::wouldWait(const std::string& key, const RateLimit& limit,
                                          Clock::time_point now) {
    if (limit.count <= 0)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Bucket& bucket = refilled(key, limit, now);
    if (bucket.tokens >= 1)
        return std::nullopt;
    return std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / bucket.perSecond)));
}

std::optional<int> RateLimiter::take(const std::string& key, const RateLimit& limit, Clock::time_point now) {
    if (limit.count <= 0)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Bucket& bucket = refilled(key, limit, now);
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return std::nullopt;
    }
    return std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / bucket.perSecond)));
}

} // namespace tv::auth
