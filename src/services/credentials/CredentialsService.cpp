/*
 * Answers a page's get, set and delete of credentials from the desktop's secret store, or from a
 * map in memory once the store has failed. The store work runs on background threads: the first
 * call checks the store, calls arriving meanwhile wait for that check, and then each tries the
 * store under a time limit. A store error switches the whole service to memory, and the call that
 * met it is finished there. The switch is never undone.
 */
#include "services/credentials/CredentialsService.h"

#include "common/Log.h"
#include "services/common/Tasks.h"

#include <chrono>
#include <condition_variable>
#include <libsecret/secret.h>
#include <thread>

namespace tourvane {

// Items are stored and looked up by this schema's name and these two attributes, so changing
// either would leave credentials stored earlier unfound. The null name ends the attribute list.
static SecretSchema const* credential_schema() {
    static SecretSchema const s_schema = {"com.tourvane.desktop.Credential",
                                          SECRET_SCHEMA_NONE,
                                          {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SecretSchemaAttributeType(0)}},
                                          0,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr};
    return &s_schema;
}

namespace {

// Cancels the store's calls that take longer than the limit (a keyring waiting for a prompt
// no one will answer), so a page's call always ends.
class CancelAfter {
public:
    explicit CancelAfter(std::chrono::seconds limit) : m_cancellable(g_cancellable_new()) {
        m_thread = std::thread([this, limit] {
            std::unique_lock guard(m_lock);
            // wait_for returns the predicate's value, so it is false only when the limit ran out
            // before the destructor set m_finished; a spurious wake-up does not cancel.
            if (!m_done.wait_for(guard, limit, [this] { return m_finished; }))
                g_cancellable_cancel(m_cancellable);
        });
    }
    ~CancelAfter() {
        {
            // Set under the lock so that the thread cannot miss it between checking the flag and
            // going to sleep; it would then sleep out the whole limit, with join() waiting for it.
            std::lock_guard guard(m_lock);
            m_finished = true;
        }
        m_done.notify_one();
        // Joined before the unref, as the thread may still be cancelling the object.
        m_thread.join();
        g_object_unref(m_cancellable);
    }
    GCancellable* cancellable() const { return m_cancellable; }

private:
    GCancellable* m_cancellable;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished{false};
    std::thread m_thread;
};

constexpr auto s_store_time_limit = std::chrono::seconds(20);

// Why the desktop's store cannot keep the tokens, or nothing when it can: it must answer, and
// have a default collection (creating one would ask the user in a prompt).
std::optional<std::string> secret_store_problem() {
    // One limit for both calls below: if the service takes 3 seconds to answer, 2 are left for the
    // collection.
    CancelAfter limit(std::chrono::seconds(5));
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, limit.cancellable(), &error);
    if (!service) {
        std::string reason = error ? error->message : "no Secret Service";
        g_clear_error(&error);
        return reason;
    }
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, limit.cancellable(), &error);
    g_object_unref(service);
    if (!collection) {
        std::string reason = error ? error->message : "the Secret Service has no default collection";
        g_clear_error(&error);
        return reason;
    }
    g_object_unref(collection);
    return std::nullopt;
}

} // namespace

// delete is a C++ keyword, so that command goes to remove().
static CommandTable<CredentialsService> const s_credentials_commands{
    command("get", &CredentialsService::get),
    command("set", &CredentialsService::set),
    command("delete", &CredentialsService::remove),
};

bool CredentialsService::handle_command(InvokeCall const& call) {
    return s_credentials_commands.dispatch(*this, call);
}

// The three commands share this decoder, so value is optional here and set() itself refuses a call
// without it.
ErrorOr<CredentialsService::Arguments> CredentialsService::Arguments::decode(ArgumentReader& reader) {
    return Arguments{TRY(reader.string("service", max_title_bytes)),
                     TRY(reader.string("account", max_title_bytes)),
                     TRY(reader.optional_string("value", max_value_bytes))};
}

void CredentialsService::check_store_once() {
    // Calls that arrive during the first check block here until it is done, for up to about 5
    // seconds, so this must run off the main thread.
    std::call_once(m_store_checked, [this] {
        if (auto problem = secret_store_problem())
            fall_back_to_memory(*problem);
    });
}

void CredentialsService::fall_back_to_memory(std::string const& reason) {
    // exchange() returns the old value, so of several calls failing at once only the first logs.
    if (!m_in_memory.exchange(true))
        log_line("Credentials",
                 "no credential store is reachable (" + reason + "); tokens are kept in memory for this run");
}

void CredentialsService::get(InvokeCall const& call, Arguments arguments) {
    // The task holds a bare this, so the service must outlive its running calls.
    run_in_background([this, call, arguments] {
        check_store_once();
        if (!m_in_memory) {
            CancelAfter limit(s_store_time_limit);
            GError* error = nullptr;
            gchar* value = secret_password_lookup_sync(credential_schema(), limit.cancellable(), &error,
                                                       "service", arguments.service.c_str(), "account",
                                                       arguments.account.c_str(), nullptr);
            // The error, not the value, tells whether the store worked: null without an error
            // means that nothing is stored under this name, and the page gets null.
            if (!error) {
                nlohmann::json answer = value ? nlohmann::json(std::string(value)) : nlohmann::json(nullptr);
                secret_password_free(value);
                return call.resolve(answer);
            }
            fall_back_to_memory(error->message);
            g_clear_error(&error);
        }
        // Calls run on separate threads, so the map is touched only under the lock.
        std::lock_guard guard(m_lock);
        auto found = m_memory.find({arguments.service, arguments.account});
        call.resolve(found == m_memory.end() ? nlohmann::json(nullptr) : nlohmann::json(found->second));
    });
}

void CredentialsService::set(InvokeCall const& call, Arguments arguments) {
    if (!arguments.value)
        return call.reject("invalid args `value` for command `set`: command set missing required key value");
    run_in_background([this, call, arguments] {
        check_store_once();
        if (!m_in_memory) {
            CancelAfter limit(s_store_time_limit);
            GError* error = nullptr;
            auto label = "Tourvane: " + arguments.service;
            if (secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                           arguments.value->c_str(), limit.cancellable(), &error, "service",
                                           arguments.service.c_str(), "account", arguments.account.c_str(),
                                           nullptr))
                return call.resolve(nullptr);
            fall_back_to_memory(error ? error->message : "store failed");
            g_clear_error(&error);
        }
        std::lock_guard guard(m_lock);
        std::pair name{arguments.service, arguments.account};
        // The limit holds only for new names: with 64 kept, a new value for one of them is taken
        // and a 65th name is refused.
        if (!m_memory.contains(name) && m_memory.size() >= max_kept_in_memory)
            return call.reject("too many credentials are kept in memory: at most " +
                               std::to_string(max_kept_in_memory) +
                               " at once; delete some before adding more");
        m_memory[std::move(name)] = *arguments.value;
        call.resolve(nullptr);
    });
}

void CredentialsService::remove(InvokeCall const& call, Arguments arguments) {
    run_in_background([this, call, arguments] {
        check_store_once();
        if (!m_in_memory) {
            CancelAfter limit(s_store_time_limit);
            GError* error = nullptr;
            secret_password_clear_sync(credential_schema(), limit.cancellable(), &error, "service",
                                       arguments.service.c_str(), "account", arguments.account.c_str(),
                                       nullptr);
            // libsecret returns false without an error when nothing matched, so the return value
            // is not used: deleting an unknown credential succeeds here, as the erase from memory
            // does below.
            if (!error)
                return call.resolve(nullptr);
            fall_back_to_memory(error->message);
            g_clear_error(&error);
        }
        std::lock_guard guard(m_lock);
        m_memory.erase({arguments.service, arguments.account});
        call.resolve(nullptr);
    });
}

} // namespace tourvane
