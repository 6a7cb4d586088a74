/*
 * Works out the caller of a request from its token, and mints keys that go through the same check.
 * A token's text is first looked up in a process-wide cache; on a miss its signature and times are
 * verified and the parsed claims are stored for later requests to share. Role and audience are
 * judged on every request after that, since a cache entry vouches for the signature and expiry
 * alone. The UUID helpers prepare the claims for the SQL session check, which casts its parameters
 * to uuid.
 */
#include "identity/ApiKeys.h"

#include <cctype>
#include <mutex>
#include <unordered_map>

#include "identity/Jwt.h"

namespace tv::identity {
namespace {

// Tokens already verified, by their exact text: the same keys and session
// tokens arrive with every request, and checking the signature and parsing
// the claims each time is most of a small request's own work. An entry is
// only reused for the same secret and until the token's own expiry.
class VerifiedTokens {
public:
    std::shared_ptr<const Claims> find(const std::string& token, const std::string& secret,
                                       std::int64_t now) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(token);
        if (it == entries_.end() || it->second.secret != secret)
            return nullptr;
        if (it->second.expires && *it->second.expires <= now) {
            entries_.erase(it);
            return nullptr;
        }
        return it->second.claims;
    }
    void add(const std::string& token, const std::string& secret, std::shared_ptr<const Claims> claims) {
        std::optional<std::int64_t> expires;
        const auto& json = claims->json;
        // The fraction is cut off, so an exp of 100.9 leaves the cache at 100; from there the full
        // check, which compares the untruncated value, decides.
        if (auto exp = json.find("exp"); exp != json.end() && exp->is_number())
            expires = static_cast<std::int64_t>(exp->get<double>());
        std::lock_guard lock(mutex_);
        // Emptying the whole map bounds its size without tracking use; requests still holding
        // claims keep them alive through their shared_ptr.
        if (entries_.size() >= kCapacity)
            entries_.clear();
        entries_[token] = Entry{secret, std::move(claims), expires};
    }

private:
    static constexpr std::size_t kCapacity = 4096;
    struct Entry {
        std::string secret;
        std::shared_ptr<const Claims> claims;
        std::optional<std::int64_t> expires;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

VerifiedTokens& verifiedTokens() {
    static VerifiedTokens cache;
    return cache;
}

} // namespace

std::variant<Identity, errors::ApiError> identify(const http::Request& request,
                                                  const config::Settings& settings) {
    std::string token;
    // An Authorization header, when present, decides alone: if it is malformed or its token fails,
    // the apikey header is not tried.
    if (const auto* authz = request.header("authorization")) {
        if (authz->size() > 7 && (authz->rfind("Bearer ", 0) == 0 || authz->rfind("bearer ", 0) == 0))
            token = authz->substr(7);
        else
            return errors::jwtInvalid("Authorization header is not a bearer token");
    } else if (const auto* key = request.header("apikey")) {
        token = *key;
    } else {
        return errors::missingApiKey();
    }
    auto now = nowSeconds();
    auto verified = verifiedTokens().find(token, settings.jwtSecret, now);
    if (!verified) {
        auto checked = verifyJwt(token, settings.jwtSecret, now);
        if (auto* e = std::get_if<JwtError>(&checked)) {
            if (e->kind == JwtFailure::Expired)
                return errors::jwtExpired();
            return errors::jwtInvalid(e->message);
        }
        verified = Claims::of(std::get<nlohmann::json>(std::move(checked)));
        verifiedTokens().add(token, settings.jwtSecret, verified);
    }
    const auto& claims = verified->json;
    std::string role = claims.value("role", std::string("anon"));
    if (role != "anon" && role != "authenticated" && role != "service_role")
        return errors::jwtInvalid("JWT role is not allowed");
    // Only an authenticated token that names an audience is tested; aud may be a single string or
    // a list that contains the configured one.
    if (claims.contains("aud") && role == "authenticated") {
        const auto& aud = claims["aud"];
        bool ok = (aud.is_string() && aud == settings.jwtAudience) ||
                  (aud.is_array() &&
                   std::find(aud.begin(), aud.end(), nlohmann::json(settings.jwtAudience)) != aud.end());
        if (!ok)
            return errors::jwtInvalid("JWT not in audience");
    }
    return Identity{std::move(role), std::move(verified), std::move(token)};
}

bool carriesProjectKey(const http::Request& request, const config::Settings& settings) {
    // Goes straight to the verifier, past the cache, and does not look at the role; the fallback
    // through identify does.
    if (const auto* apikey = request.header("apikey"))
        if (std::holds_alternative<nlohmann::json>(verifyJwt(*apikey, settings.jwtSecret, nowSeconds())))
            return true;
    return std::holds_alternative<Identity>(identify(request, settings));
}

bool isUuid(const std::string& text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast keeps isxdigit defined for bytes above 127. Version and variant digits are not
        // examined.
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

namespace {
// A claim that is absent, not a string or not in UUID form gives nullopt, so text that a uuid cast
// would reject never gets into the UUID fields.
std::optional<std::string> uuidClaim(const nlohmann::json& claims, const char* name) {
    auto it = claims.find(name);
    if (it == claims.end() || !it->is_string())
        return std::nullopt;
    const auto& text = it->get_ref<const std::string&>();
    return isUuid(text) ? std::optional(text) : std::nullopt;
}
} // namespace

std::shared_ptr<const Claims> Claims::of(nlohmann::json claims) {
    auto made = std::make_shared<Claims>();
    // The dump and the lookups read claims, so they must come before it is moved into json below.
    made->text = claims.dump();
    if (auto sub = claims.find("sub"); sub != claims.end() && sub->is_string())
        made->subject = sub->get<std::string>();
    made->sessionUuid = uuidClaim(claims, "session_id");
    made->subjectUuid = uuidClaim(claims, "sub");
    made->json = std::move(claims);
    return made;
}

// Verifies nothing itself: the caller must already vouch for the claims and the token.
Identity Identity::of(std::string role, nlohmann::json claims, std::string token) {
    return Identity{std::move(role), Claims::of(std::move(claims)), std::move(token)};
}

// Only placeholder numbers are joined into the text, the values stay bound parameters: 1, 2, 3
// give $1 for the role, $2::uuid and $3::uuid. A null session id or subject matches no row, so for
// an authenticated caller the ELSE branch is taken.
std::string liveSessionCheck(int roleParam, int sessionParam, int subjectParam) {
    auto p = [](int n) { return "$" + std::to_string(n); };
    return "CASE WHEN " + p(roleParam) +
           " <> 'authenticated' OR EXISTS (SELECT 1 FROM auth.sessions _s WHERE _s.id = " + p(sessionParam) +
           "::uuid AND _s.user_id = " + p(subjectParam) + "::uuid) THEN true ELSE auth.session_missing() END";
}

std::string mintKey(const std::string& role, const std::string& secret) {
    auto now = nowSeconds();
    // The key lasts ten years of 365 days, 315,360,000 seconds, and carries no aud claim.
    nlohmann::json claims = {
        {"iss", "tourvane"}, {"role", role}, {"iat", now}, {"exp", now + 10LL * 365 * 24 * 3600}};
    return signJwt(claims, secret);
}

} // namespace tv::identity
