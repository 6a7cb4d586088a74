#include "services/updater/UpdaterService.h"

#include "common/Log.h"
#include "ipc/Channels.h"
#include "services/common/Tasks.h"
#include "services/updater/HttpFetch.h"
#include "services/updater/Minisign.h"
#include "services/updater/UpdateInstaller.h"

#include <filesystem>
#include <unistd.h>

namespace tourvane {

using json = nlohmann::json;

static CommandTable<UpdaterService> const s_commands{
    command("check", &UpdaterService::check),
    command("download_and_install", &UpdaterService::download_and_install),
    command("download", &UpdaterService::download),
    command("install", &UpdaterService::install),
};

bool UpdaterService::handle_command(InvokeCall const& call) {
    return s_commands.dispatch(*this, call);
}

ErrorOr<UpdaterSettings> UpdaterSettings::parse(json const& section) {
    auto unreadable = [](std::string const& reason) {
        return Error::with_kind("Updater", "the configuration section `updater` cannot be read: " + reason);
    };
    if (!section.is_object())
        return unreadable("invalid type: " + std::string(section.type_name()) + ", expected a map");
    if (!section.contains("pubkey") || !section["pubkey"].is_string())
        return unreadable("missing field `pubkey`");
    UpdaterSettings settings;
    settings.pubkey = section["pubkey"].get<std::string>();
    settings.insecure_transport = section.value("dangerousInsecureTransportProtocol", false);
    settings.accept_invalid_certificates = section.value("dangerousAcceptInvalidCerts", false);
    settings.accept_invalid_hostnames = section.value("dangerousAcceptInvalidHostnames", false);
    for (auto const& endpoint : section.value("endpoints", json::array())) {
        if (!endpoint.is_string())
            return unreadable("an endpoint is not a text");
        auto address = endpoint.get<std::string>();
        if (!settings.insecure_transport && address.rfind("https://", 0) != 0)
            return unreadable("The configured updater endpoint must use a secure protocol like `https`.");
        settings.endpoints.push_back(address);
    }
    return settings;
}

ErrorOr<void> UpdaterService::configure(json const& section) {
    m_settings = TRY(UpdaterSettings::parse(section));
    return {};
}

ErrorOr<void> UpdaterService::initialise(Application&, json const& section) {
    return configure(section);
}

namespace {

struct ParsedVersion {
    std::vector<std::uint64_t> core;
    std::vector<std::string> pre_release;
};

std::optional<ParsedVersion> parse_version(std::string text) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V'))
        text.erase(0, 1);
    text = text.substr(0, text.find('+'));
    ParsedVersion version;
    auto dash = text.find('-');
    auto core = text.substr(0, dash);
    if (dash != std::string::npos) {
        std::string rest = text.substr(dash + 1);
        std::size_t start = 0;
        while (start <= rest.size()) {
            auto dot = rest.find('.', start);
            version.pre_release.push_back(rest.substr(start, dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
    }
    std::size_t start = 0;
    while (start <= core.size()) {
        auto dot = core.find('.', start);
        auto part = core.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 18)
            return std::nullopt;
        version.core.push_back(std::stoull(part));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (version.core.size() != 3)
        return std::nullopt;
    return version;
}

} // namespace

std::optional<int> compare_versions(std::string const& left_text, std::string const& right_text) {
    auto left = parse_version(left_text), right = parse_version(right_text);
    if (!left || !right)
        return std::nullopt;
    if (left->core != right->core)
        return left->core < right->core ? -1 : 1;
    if (left->pre_release.empty() != right->pre_release.empty())
        return left->pre_release.empty() ? 1 : -1; // a release outranks its pre-releases
    for (std::size_t i = 0; i < std::min(left->pre_release.size(), right->pre_release.size()); ++i) {
        auto const& a = left->pre_release[i];
        auto const& b = right->pre_release[i];
        bool a_numeric = !a.empty() && a.find_first_not_of("0123456789") == std::string::npos;
        bool b_numeric = !b.empty() && b.find_first_not_of("0123456789") == std::string::npos;
        if (a == b)
            continue;
        if (a_numeric && b_numeric)
            return std::stoull(a) < std::stoull(b) ? -1 : 1;
        if (a_numeric != b_numeric)
            return a_numeric ? -1 : 1;
        return a < b ? -1 : 1;
    }
    if (left->pre_release.size() == right->pre_release.size())
        return 0;
    return left->pre_release.size() < right->pre_release.size() ? -1 : 1;
}

ErrorOr<UpdaterService::CheckArguments> UpdaterService::CheckArguments::decode(ArgumentReader& reader) {
    return CheckArguments{TRY(reader.optional_bool("allowDowngrades")).value_or(false),
                          TRY(reader.optional_integer("timeout"))};
}

ErrorOr<UpdaterService::DownloadArguments> UpdaterService::DownloadArguments::decode(ArgumentReader& reader) {
    auto rid = TRY(reader.optional_u32("rid"));
    if (!rid)
        return reader.invalid("rid", "command " + reader.call().command + " missing required key rid");
    auto channel = reader.value("onEvent");
    if (!channel.is_string())
        return reader.invalid("onEvent",
                              "command " + reader.call().command + " missing required key onEvent");
    return DownloadArguments{*rid, channel, TRY(reader.optional_integer("timeout"))};
}

ErrorOr<UpdaterService::InstallArguments> UpdaterService::InstallArguments::decode(ArgumentReader& reader) {
    auto update = TRY(reader.optional_u32("updateRid"));
    auto bytes = TRY(reader.optional_u32("bytesRid"));
    if (!update || !bytes)
        return reader.invalid(update ? "bytesRid" : "updateRid", "missing required key");
    return InstallArguments{*update, *bytes};
}

ErrorOr<UpdateManifest> UpdateManifest::read(json const& manifest, std::string const& platform) {
    auto unreadable = [](std::string const& reason) {
        return Error::with_kind("Updater", "the update manifest cannot be read: " + reason);
    };
    if (!manifest.is_object())
        return unreadable("it is not a map");
    auto version = manifest.find("version");
    if (version == manifest.end() || !version->is_string())
        return unreadable("`version` is missing or not a text");
    UpdateManifest read;
    read.version = version->get<std::string>();
    if (auto date = manifest.find("pub_date"); date != manifest.end() && date->is_string())
        read.date = *date;
    if (auto notes = manifest.find("notes"); notes != manifest.end())
        read.notes = *notes;
    // The package of this platform, or a manifest that names one package for every platform.
    json const* entry = &manifest;
    if (auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
        if (!platforms->is_object())
            return unreadable("`platforms` is not a map");
        auto found = platforms->find(platform);
        if (found != platforms->end()) {
            if (!found->is_object())
                return unreadable("`platforms." + platform + "` is not a map");
            entry = &*found;
        }
    }
    auto url = entry->find("url");
    auto signature = entry->find("signature");
    if (url == entry->end() || !url->is_string() || signature == entry->end() || !signature->is_string())
        return Error::with_kind("Updater", "the update manifest names no package for " + platform);
    read.url = url->get<std::string>();
    read.signature = signature->get<std::string>();
    return read;
}

// The handles that check and download give to pages, kept in the web view's resource table.
class PendingUpdate final : public Resource {
public:
    explicit PendingUpdate(UpdateManifest manifest) : manifest(std::move(manifest)) {}
    UpdateManifest const manifest;
};

class DownloadedPackage final : public Resource {
public:
    explicit DownloadedPackage(Bytes bytes) : bytes(std::move(bytes)) {}
    Bytes bytes;
};

static std::string fill_placeholders(std::string address, std::string const& current_version) {
    auto replace = [&address](std::string const& placeholder, std::string const& value) {
        for (std::size_t at = 0; (at = address.find(placeholder, at)) != std::string::npos;
             at += value.size())
            address.replace(at, placeholder.size(), value);
    };
    replace("{{current_version}}", current_version);
    replace("{{target}}", UpdaterService::target);
    replace("{{arch}}", UpdaterService::architecture);
    return address;
}

void UpdaterService::check(InvokeCall const& call, CheckArguments arguments) {
    run_in_background([this, call, arguments] {
        HttpOptions options;
        options.headers = {"Accept: application/json"};
        options.user_agent = "tourvane-updater/" + current_version();
        options.timeout_seconds = arguments.timeout.value_or(0) > 0 ? long(*arguments.timeout / 1000 + 1) : 0;
        options.accept_invalid_certificates = m_settings.accept_invalid_certificates;
        options.accept_invalid_hostnames = m_settings.accept_invalid_hostnames;
        std::optional<json> manifest;
        std::string last_failure = "no update endpoint is configured";
        for (auto const& endpoint : m_settings.endpoints) {
            auto response = http_get(fill_placeholders(endpoint, current_version()), options);
            if (response.is_error()) {
                last_failure = response.error().message();
                continue;
            }
            auto status = response.value().status;
            if (status == 204)
                return call.resolve(nullptr);
            if (status < 200 || status > 299) {
                last_failure = "the update endpoint answered status " + std::to_string(status);
                continue;
            }
            auto parsed =
                json::parse(response.value().body.begin(), response.value().body.end(), nullptr, false);
            if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("version")) {
                last_failure = "the update manifest cannot be read";
                continue;
            }
            manifest = std::move(parsed);
            break;
        }
        if (!manifest)
            return call.reject("Could not fetch a valid release JSON from the remote: " + last_failure);
        std::string platform = std::string(target) + "-" + architecture;
        auto offer = UpdateManifest::read(*manifest, platform);
        if (offer.is_error())
            return call.reject(offer.error().message());
        auto const& version = offer.value().version;
        auto order = compare_versions(version, current_version());
        if (!order)
            return call.reject("the update manifest holds an invalid version: " + version);
        bool offered = arguments.allow_downgrades ? *order != 0 : *order > 0;
        if (!offered)
            return call.resolve(nullptr);
        if (!m_settings.insecure_transport && offer.value().url.rfind("https://", 0) != 0)
            return call.reject("The update package address must use a secure protocol like `https`.");
        auto description = json{{"currentVersion", current_version()},
                                {"version", version},
                                {"date", offer.value().date},
                                {"body", offer.value().notes},
                                {"rawJson", *manifest}};
        auto rid = m_environment->resources->for_webview(call.webview_label)
                       .add(std::make_shared<PendingUpdate>(offer.release_value()));
        description["rid"] = rid;
        call.resolve(description);
    });
}

std::optional<UpdaterService::Update> UpdaterService::update_for(InvokeCall const& call, std::uint32_t rid) {
    auto pending = std::dynamic_pointer_cast<PendingUpdate>(
        m_environment->resources->look_up(rid, {call.window_label, call.webview_label}));
    if (!pending)
        return std::nullopt;
    return Update{pending->manifest.version, pending->manifest.url, pending->manifest.signature};
}

ErrorOr<Bytes> UpdaterService::fetch_and_verify(Update const& update, Channel const* progress,
                                                std::optional<std::int64_t> timeout) const {
    HttpOptions options;
    options.headers = {"Accept: application/octet-stream"};
    options.user_agent = "tourvane-updater/" + current_version();
    options.timeout_seconds = timeout.value_or(0) > 0 ? long(*timeout / 1000 + 1) : 0;
    options.accept_invalid_certificates = m_settings.accept_invalid_certificates;
    options.accept_invalid_hostnames = m_settings.accept_invalid_hostnames;
    if (progress) {
        options.on_start = [progress](std::optional<std::uint64_t> length) {
            progress->send({{"event", "Started"},
                            {"data", {{"contentLength", length ? json(*length) : json(nullptr)}}}});
        };
        options.on_chunk = [progress](std::size_t length) {
            progress->send({{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
        };
    }
    auto response = TRY(http_get(update.url, options));
    if (response.status < 200 || response.status > 299)
        return Error::with_kind("Updater",
                                "Download request failed with status: " + std::to_string(response.status));
    if (progress)
        progress->send({{"event", "Finished"}});
    auto key = TRY(MinisignPublicKey::parse(m_settings.pubkey));
    TRY(verify_minisign(response.body, update.signature, key));
    return std::move(response.body);
}

std::string UpdaterService::application_folder() const {
    if (!m_application_folder.empty())
        return m_application_folder;
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

void UpdaterService::download_in_background(InvokeCall const& call, DownloadArguments const& arguments,
                                            std::function<void(Update const&, Bytes)> then) {
    auto update = update_for(call, arguments.rid);
    if (!update)
        return call.reject("The resource id " + std::to_string(arguments.rid) + " is invalid.");
    auto channel = Channel::from_argument(arguments.on_event, call);
    if (channel.is_error())
        return call.reject(channel.error().message());
    run_in_background([this, call, update = *update, channel = channel.release_value(),
                       timeout = arguments.timeout, then = std::move(then)] {
        auto package = fetch_and_verify(update, &channel, timeout);
        if (package.is_error())
            return call.reject(package.error().message());
        then(update, package.release_value());
    });
}

void UpdaterService::download_and_install(InvokeCall const& call, DownloadArguments arguments) {
    download_in_background(call, arguments, [this, call](Update const& update, Bytes package) {
        auto folder = application_folder();
        if (folder.empty())
            return call.reject("the application folder cannot be found");
        auto installed = install_update_package(package, folder);
        if (installed.is_error())
            return call.reject(installed.error().message());
        log_line("Updater", "installed version " + update.version + " into " + folder);
        call.resolve(nullptr);
    });
}

void UpdaterService::download(InvokeCall const& call, DownloadArguments arguments) {
    download_in_background(call, arguments, [this, call](Update const&, Bytes package) {
        call.resolve(m_environment->resources->for_webview(call.webview_label)
                         .add(std::make_shared<DownloadedPackage>(std::move(package))));
    });
}

void UpdaterService::install(InvokeCall const& call, InstallArguments arguments) {
    ResourceTables::Owner owner{call.window_label, call.webview_label};
    if (!update_for(call, arguments.update_rid))
        return call.reject("The resource id " + std::to_string(arguments.update_rid) + " is invalid.");
    auto downloaded = std::dynamic_pointer_cast<DownloadedPackage>(
        m_environment->resources->look_up(arguments.bytes_rid, owner));
    if (!downloaded)
        return call.reject("The resource id " + std::to_string(arguments.bytes_rid) + " is invalid.");
    // The bytes are used up by the install: the handle goes with them.
    (void)m_environment->resources->close(arguments.bytes_rid, owner);
    Bytes package = std::move(downloaded->bytes);
    run_in_background([this, call, package = std::move(package)] {
        auto installed = install_update_package(package, application_folder());
        installed.is_error() ? call.reject(installed.error().message()) : call.resolve(nullptr);
    });
}

} // namespace tourvane
