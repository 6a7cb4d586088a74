// The `updater` service: checks the configured manifest addresses for a newer version,
// downloads its package with progress on a channel, checks the package's minisign signature
// against the configured public key and installs it in place of the application folder.
//
// Section (required): {endpoints: ["https://..."], pubkey: "<base64 .pub file>",
//   dangerousInsecureTransportProtocol?, dangerousAcceptInvalidCerts?, dangerousAcceptInvalidHostnames?}
// Manifest: {version, notes?, pub_date?, platforms: {"linux-x86_64": {url, signature}}}
#pragma once

#include "ipc/Channels.h"
#include "ipc/CommandTable.h"
#include "registry/NativeService.h"
#include "services/common/ServiceEnvironment.h"
#include "services/updater/HttpFetch.h"

#include <functional>

namespace tourvane {

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
    bool insecure_transport{false};
    bool accept_invalid_certificates{false};
    bool accept_invalid_hostnames{false};
    // Bounds of every request: no page's choice (or lack of one) makes the updater wait forever
    // or take an answer of any size.
    long check_timeout_seconds{60};
    long download_timeout_seconds{60 * 60};
    long stall_seconds{30};
    std::uint64_t max_package_bytes{std::uint64_t(1) << 30};
    // What a package may unpack to, every file together.
    std::uint64_t max_unpacked_bytes{std::uint64_t(1) << 30};

    static ErrorOr<UpdaterSettings> parse(nlohmann::json const& section);
};

// What a manifest offers for this platform; a manifest of the wrong shape is an error that
// says what is wrong, never an exception.
struct UpdateManifest {
    std::string version;
    std::string url;
    std::string signature;
    nlohmann::json date;
    nlohmann::json notes;

    static ErrorOr<UpdateManifest> read(nlohmann::json const& manifest, std::string const& platform);
};

// An endpoint address with {{current_version}}, {{target}}, {{arch}} and {{bundle_type}} filled
// in, also where they are percent-encoded ("%7B%7Bcurrent_version%7D%7D").
std::string fill_placeholders(std::string address, std::string const& current_version);

class DownloadedPackage;

// -1, 0 or 1 by semantic-version precedence ("v" prefix allowed); nothing for non-versions.
std::optional<int> compare_versions(std::string const& left, std::string const& right);

class UpdaterService final : public NativeService, public CommandHandler {
public:
    static constexpr char target[] = "linux";
    static constexpr char architecture[] = "x86_64";
    // What {{bundle_type}} in an endpoint stands for: the kind of package this updater installs.
    static constexpr char package_type[] = "tar.gz";
    static constexpr std::size_t max_manifest_bytes = 1024 * 1024;

    // `application_folder`: what install replaces (empty: the folder of the running program).
    explicit UpdaterService(std::shared_ptr<ServiceEnvironment> environment,
                            std::string application_folder = {})
        : m_environment(std::move(environment)), m_application_folder(std::move(application_folder)) {}

    std::string_view name() const override { return "updater"; }
    ErrorOr<void> initialise(Application&, nlohmann::json const& section) override;
    ErrorOr<void> configure(nlohmann::json const& section);
    // The settings in force, to bound a test's waits.
    UpdaterSettings& settings() { return m_settings; }
    bool handle_command(InvokeCall const&) override;

    struct CheckArguments {
        bool allow_downgrades{false};
        std::optional<std::int64_t> timeout;
        static ErrorOr<CheckArguments> decode(ArgumentReader&);
    };
    struct DownloadArguments {
        std::uint32_t rid;
        nlohmann::json on_event;
        std::optional<std::int64_t> timeout;
        static ErrorOr<DownloadArguments> decode(ArgumentReader&);
    };
    struct InstallArguments {
        std::uint32_t update_rid;
        std::uint32_t bytes_rid;
        static ErrorOr<InstallArguments> decode(ArgumentReader&);
    };

    void check(InvokeCall const&, CheckArguments);
    void download_and_install(InvokeCall const&, DownloadArguments);
    void download(InvokeCall const&, DownloadArguments);
    void install(InvokeCall const&, InstallArguments);

private:
    struct Update {
        std::string version;
        std::string url;
        std::string signature;
    };
    // The checked package's file.
    ErrorOr<std::string> fetch_and_verify(Update const&, Channel const* progress,
                                          std::optional<std::int64_t> timeout) const;
    HttpOptions http_options(std::optional<std::int64_t> timeout_ms, long default_timeout_seconds) const;
    std::string application_folder() const;
    std::string program_name() const;
    // Checks the update `arguments` names, then fetches and verifies its package off the main
    // thread with progress on the call's channel and hands it to `then`; a failure rejects the call.
    void download_in_background(InvokeCall const&, DownloadArguments const&,
                                std::function<void(Update const&, std::shared_ptr<DownloadedPackage>)> then);
    std::optional<Update> update_for(InvokeCall const&, std::uint32_t rid);

    std::string const& current_version() const { return m_environment->current_version; }
    std::shared_ptr<ServiceEnvironment> m_environment;
    std::string m_application_folder;
    UpdaterSettings m_settings;
};

// Whether a package signature's trusted comment names `version` (a field "version:" + version, fields
// apart by tabs or spaces); the error says what it lacks.
ErrorOr<void> check_signed_version(std::string const& trusted_comment, std::string const& version);

} // namespace tourvane
