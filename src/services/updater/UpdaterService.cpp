/*
 * Lets a page find a newer version of the program, fetch its signed package and put it in place of
 * the installed one. Configuration has to come first, since requests take their endpoints, key and
 * bounds from m_settings. A check turns the first usable manifest into a PendingUpdate handle, and
 * a download trades that handle for a verified file. The file is then either installed at once or
 * kept as a DownloadedPackage handle for a later install. Network, disk and install work runs in
 * the background, and each command answers through its InvokeCall. Pages hold only handle numbers,
 * so the address and signature used are the ones stored here.
 */
#include "services/updater/UpdaterService.h"

#include "common/JsonText.h"
#include "common/Log.h"
#include "ipc/Channels.h"
#include "services/common/Tasks.h"
#include "services/updater/HttpFetch.h"
#include "services/updater/Minisign.h"
#include "services/updater/UpdateInstaller.h"

#include <cerrno>
#include <filesystem>
#include <glib.h>
#include <unistd.h>

namespace tourvane {

using json = nlohmann::json;

// The texts are the command names that pages send, so renaming one breaks its callers even though
// the code still compiles.
static CommandTable<UpdaterService> const s_updater_commands{
    command("check", &UpdaterService::check),
    command("download_and_install", &UpdaterService::download_and_install),
    command("download", &UpdaterService::download),
    command("install", &UpdaterService::install),
};

bool UpdaterService::handle_command(InvokeCall const& call) {
    return s_updater_commands.dispatch(*this, call);
}

// Checks the shape of the section and the scheme of each endpoint. The key is only required to be
// a text here. It is decoded in fetch_and_verify, so a malformed key shows up at the first
// download and not at startup.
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
    // A section without endpoints is accepted and leaves the list empty; check then rejects with
    // "no update endpoint is configured".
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
    // On a parse error the previous settings stay untouched. On success the whole struct is
    // replaced, so bounds changed through settings() go back to their defaults and have to be set
    // after this call.
    m_settings = TRY(UpdaterSettings::parse(section));
    return {};
}

ErrorOr<void> UpdaterService::initialise(Application&, json const& section) {
    return configure(section);
}

namespace {

// A version split for comparison: "1.4.0-rc.2" gives core {1, 4, 0} and pre_release {"rc", "2"}.
// An empty pre_release means a full release.
struct ParsedVersion {
    std::vector<std::uint64_t> core;
    std::vector<std::string> pre_release;
};

// Accepts exactly three numeric core parts, with an optional leading "v", pre-release and build
// suffix. Anything else gives nothing, which compare_versions passes on to its caller.
std::optional<ParsedVersion> parse_version(std::string text) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V'))
        text.erase(0, 1);
    // Build metadata has no rank, so it is cut off first. Doing this before the search for a dash
    // keeps "1.2.3+a-b" from being read as a pre-release.
    text = text.substr(0, text.find('+'));
    ParsedVersion version;
    auto dash = text.find('-');
    auto core = text.substr(0, dash);
    if (dash != std::string::npos) {
        std::string rest = text.substr(dash + 1);
        std::size_t start = 0;
        // The bound is inclusive so that a trailing dot still yields its empty last identifier:
        // "rc." gives "rc" and "". At start == size, substr returns an empty text and does not
        // throw.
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
        // Eighteen digits is the longest part allowed. The largest such number,
        // 999999999999999999, fits in 64 bits, so std::stoull below cannot overflow or meet a
        // character that is not a digit.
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

// Ranks by core first, then by release against pre-release, then identifier by identifier. If
// either text is not a version there is no order at all, which callers must tell apart from 0.
std::optional<int> compare_versions(std::string const& left_text, std::string const& right_text) {
    auto left = parse_version(left_text), right = parse_version(right_text);
    if (!left || !right)
        return std::nullopt;
    // Vectors compare element by element as numbers, so 1.10.0 ranks above 1.9.0, which a
    // comparison of the texts would get wrong.
    if (left->core != right->core)
        return left->core < right->core ? -1 : 1;
    if (left->pre_release.empty() != right->pre_release.empty())
        return left->pre_release.empty() ? 1 : -1; // a release outranks its pre-releases
    // The first identifier that differs decides. For rc.2 against rc.10, "rc" is equal and
    // skipped, then 2 < 10 gives -1.
    for (std::size_t i = 0; i < std::min(left->pre_release.size(), right->pre_release.size()); ++i) {
        auto const& a = left->pre_release[i];
        auto const& b = right->pre_release[i];
        bool a_numeric = !a.empty() && a.find_first_not_of("0123456789") == std::string::npos;
        bool b_numeric = !b.empty() && b.find_first_not_of("0123456789") == std::string::npos;
        if (a == b)
            continue;
        if (a_numeric && b_numeric)
            return std::stoull(a) < std::stoull(b) ? -1 : 1;
        // A numeric identifier ranks below a textual one, so 1.0.0-1 comes before 1.0.0-alpha.
        if (a_numeric != b_numeric)
            return a_numeric ? -1 : 1;
        return a < b ? -1 : 1;
    }
    if (left->pre_release.size() == right->pre_release.size())
        return 0;
    // All shared identifiers are equal at this point, so the longer list wins: 1.0.0-alpha comes
    // before 1.0.0-alpha.1.
    return left->pre_release.size() < right->pre_release.size() ? -1 : 1;
}

ErrorOr<UpdaterService::CheckArguments> UpdaterService::CheckArguments::decode(ArgumentReader& reader) {
    // A missing allowDowngrades counts as false. A missing timeout stays empty so that
    // http_options can put in the default for the kind of request.
    return CheckArguments{TRY(reader.optional_bool("allowDowngrades")).value_or(false),
                          TRY(reader.optional_integer("timeout"))};
}

ErrorOr<UpdaterService::DownloadArguments> UpdaterService::DownloadArguments::decode(ArgumentReader& reader) {
    auto rid = TRY(reader.optional_u32("rid"));
    if (!rid)
        return reader.invalid("rid", "command " + reader.call().command + " missing required key rid");
    // Only the type is checked here. The text is turned into a Channel in download_in_background,
    // where a bad one rejects the call.
    auto channel = reader.value("onEvent");
    if (!channel.is_string())
        return reader.invalid("onEvent",
                              "command " + reader.call().command + " missing required key onEvent");
    return DownloadArguments{*rid, channel, TRY(reader.optional_integer("timeout"))};
}

ErrorOr<UpdaterService::InstallArguments> UpdaterService::InstallArguments::decode(ArgumentReader& reader) {
    auto update = TRY(reader.optional_u32("updateRid"));
    auto bytes = TRY(reader.optional_u32("bytesRid"));
    // The error names one key only; when both are missing it is updateRid.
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
    // The date is kept only if it is a text, while notes are kept whatever their type. A field
    // that is left out stays a JSON null, and check hands it to the page as such.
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
        // A `platforms` map without this platform is no error yet: entry still points at the
        // manifest itself, so a top-level url and signature are used if present. Otherwise the
        // checks below report the missing field.
        if (found != platforms->end()) {
            if (!found->is_object())
                return unreadable("`platforms." + platform + "` is not a map");
            entry = &*found;
        }
    }
    auto url = entry->find("url");
    auto signature = entry->find("signature");
    if (url == entry->end() || !url->is_string())
        return Error::with_kind("Updater", "the `url` field was not set on the updater response");
    if (signature == entry->end() || !signature->is_string())
        return Error::with_kind("Updater", "the `signature` field was not set on the updater response");
    read.url = url->get<std::string>();
    read.signature = signature->get<std::string>();
    return read;
}

// The handles that check and download give to pages, kept in the web view's resource table.
class PendingUpdate final : public Resource {
public:
    explicit PendingUpdate(UpdateManifest manifest) : manifest(std::move(manifest)) {}
    // Holds the address and signature that a later download uses; update_for copies them out by
    // handle number.
    UpdateManifest const manifest;
};

// A package downloaded and checked, in a file of its own that goes when the handle goes (closed by
// the page, used up by install, or dropped when the program exits).
class DownloadedPackage final : public Resource {
public:
    explicit DownloadedPackage(std::string path) : path(std::move(path)) {}
    // Runs when the last shared owner lets go. A background install that holds its own pointer
    // therefore keeps the file on disk even after the handle is closed.
    ~DownloadedPackage() override { ::unlink(path.c_str()); }
    std::string const path;
};

// Replaces every occurrence of each placeholder, so "{{target}}-{{arch}}" becomes "linux-x86_64".
// The search goes on after the inserted value, so a value that contained its own placeholder could
// not loop forever. Unknown placeholders stay as written.
std::string fill_placeholders(std::string address, std::string const& current_version) {
    auto replace = [&address](std::string const& name, std::string const& value) {
        // "{{name}}" as written and percent-encoded ("%7B%7Bname%7D%7D", either case of hex digits).
        for (auto const& placeholder :
             {"{{" + name + "}}", "%7B%7B" + name + "%7D%7D", "%7b%7b" + name + "%7d%7d"})
            for (std::size_t at = 0; (at = address.find(placeholder, at)) != std::string::npos;
                 at += value.size())
                address.replace(at, placeholder.size(), value);
    };
    replace("current_version", current_version);
    replace("target", UpdaterService::target);
    replace("arch", UpdaterService::architecture);
    replace("bundle_type", UpdaterService::package_type);
    return address;
}

// Builds the options that check and download share; callers add their headers, size bound and
// callbacks. A timeout of 1500 ms becomes 2 seconds, while a missing, zero or negative one takes
// default_timeout_seconds. Rounding up keeps a short timeout such as 1 ms from becoming 0 seconds.
HttpOptions UpdaterService::http_options(std::optional<std::int64_t> timeout_ms,
                                         long default_timeout_seconds) const {
    HttpOptions options;
    options.user_agent = "tourvane-updater/" + current_version();
    // Whole seconds, rounded up; a page that passes none gets the default: nothing waits forever.
    options.timeout_seconds =
        timeout_ms.value_or(0) > 0 ? long((*timeout_ms + 999) / 1000) : default_timeout_seconds;
    options.stall_seconds = m_settings.stall_seconds;
    options.accept_invalid_certificates = m_settings.accept_invalid_certificates;
    options.accept_invalid_hostnames = m_settings.accept_invalid_hostnames;
    return options;
}

void UpdaterService::check(InvokeCall const& call, CheckArguments arguments) {
    // The call is captured by copy because this function returns before the work is done, and the
    // copy is what answers the page.
    run_in_background([this, call, arguments] {
        auto options = http_options(arguments.timeout, m_settings.check_timeout_seconds);
        options.headers = {"Accept: application/json"};
        options.max_body_bytes = max_manifest_bytes;
        std::optional<json> manifest;
        std::string last_failure = "no update endpoint is configured";
        // Endpoints are tried in their configured order and the first usable manifest ends the
        // search. Failures only overwrite last_failure, so the rejection reports the last one met.
        for (auto const& endpoint : m_settings.endpoints) {
            auto response = http_get(fill_placeholders(endpoint, current_version()), options);
            if (response.is_error()) {
                last_failure = response.error().message();
                continue;
            }
            auto status = response.value().status;
            // Status 204 is an endpoint's answer that there is no update. It ends the check with
            // null, and later endpoints are not asked.
            if (status == 204)
                return call.resolve(nullptr);
            if (status < 200 || status > 299) {
                last_failure = "the update endpoint answered status " + std::to_string(status);
                continue;
            }
            auto parsed = read_bounded_json(response.value().body, "the update manifest");
            // Only the minimum is tested while other endpoints can still be tried. Once a manifest
            // passes, a missing url or an invalid version found below rejects the call and does
            // not move on to the next endpoint.
            if (parsed.is_error() || !parsed.value().is_object() || !parsed.value().contains("version")) {
                last_failure =
                    parsed.is_error() ? parsed.error().message() : "the update manifest cannot be read";
                continue;
            }
            manifest = parsed.release_value();
            break;
        }
        if (!manifest)
            return call.reject("Could not fetch a valid release JSON from the remote: " + last_failure);
        // Gives "linux-x86_64", the key looked up in the manifest's `platforms` map.
        std::string platform = std::string(target) + "-" + architecture;
        auto offer = UpdateManifest::read(*manifest, platform);
        if (offer.is_error())
            return call.reject(offer.error().message());
        auto const& version = offer.value().version;
        auto order = compare_versions(version, current_version());
        if (!order)
            return call.reject("the update manifest holds an invalid version: " + version);
        // With 1.2.0 running, 1.3.0 gives order 1 and is offered, while 1.1.0 gives -1 and is
        // offered only when downgrades are allowed. An equal version gives 0 and is offered in
        // neither case.
        bool offered = arguments.allow_downgrades ? *order != 0 : *order > 0;
        if (!offered)
            return call.resolve(nullptr);
        // The scheme check made on the endpoints does not cover this address, which comes from the
        // manifest, so the same rule is applied again before a handle is made.
        if (!m_settings.insecure_transport && offer.value().url.rfind("https://", 0) != 0)
            return call.reject("The update package address must use a secure protocol like `https`.");
        // Must be built before release_value below moves the offer into the handle, because
        // `version` is a reference into that offer.
        auto description = json{{"currentVersion", current_version()},
                                {"version", version},
                                {"date", offer.value().date},
                                {"body", offer.value().notes},
                                {"rawJson", *manifest}};
        auto rid = m_environment->resources->for_webview(call.webview_label)
                       .add(std::make_shared<PendingUpdate>(offer.release_value()));
        if (rid.is_error())
            return call.reject(rid.error().message());
        description["rid"] = rid.value();
        call.resolve(description);
    });
}

// Gives nothing both for an unknown number and for a handle of another kind, since the cast then
// yields null. The result is a copy, so a running download does not depend on the page keeping the
// handle open.
std::optional<UpdaterService::Update> UpdaterService::update_for(InvokeCall const& call, std::uint32_t rid) {
    auto pending = std::dynamic_pointer_cast<PendingUpdate>(
        m_environment->resources->look_up(rid, {call.window_label, call.webview_label}));
    if (!pending)
        return std::nullopt;
    return Update{pending->manifest.version, pending->manifest.url, pending->manifest.signature};
}

// The manifest is not signed, only the package and its trusted comment: the comment must name the version
// the manifest offers, so that an older signed package is never installed as a newer version.
ErrorOr<void> check_signed_version(std::string const& trusted_comment, std::string const& version) {
    // The version is matched as the manifest spells it: a manifest that says "v1.2.0" needs the
    // field "version:v1.2.0".
    std::string const wanted = "version:" + version;
    std::size_t start = 0;
    while (start <= trusted_comment.size()) {
        auto end = trusted_comment.find_first_of("\t ", start);
        if (end == std::string::npos)
            end = trusted_comment.size();
        // Compares the whole field and not just its start, so "version:1.2.0-rc.1" does not pass
        // for 1.2.0. Two separators in a row only produce an empty field, which matches nothing.
        if (trusted_comment.compare(start, end - start, wanted) == 0)
            return {};
        start = end + 1;
    }
    return Error::with_kind("Updater",
                            "The signature verification failed: the signed comment does not name version " +
                                version + " (it must hold " + wanted + ")");
}

// Streams the package into a new temporary file while hashing it, then checks the signature and
// the signed version. On success the caller owns the file at the returned path and must delete it;
// each failure after the file is created removes it here.
ErrorOr<std::string> UpdaterService::fetch_and_verify(Update const& update, Channel const* progress,
                                                      std::optional<std::int64_t> timeout) const {
    // Key and signature are parsed before anything is created or requested, so a bad one costs no
    // download and leaves no file behind.
    auto key = TRY(MinisignPublicKey::parse(m_settings.pubkey));
    auto verifier = TRY(MinisignVerifier::start(update.signature, key));
    // The package streams to a file as it arrives; nothing of it is held in memory.
    if (!verifier.is_prehashed())
        return Error::with_kind("Updater", "the package signature must be made over the package's hash");
    std::string path = std::string(g_get_tmp_dir()) + "/tourvane-update-XXXXXX.tar.gz";
    // The 7 is the length of ".tar.gz", which tells mkstemps where the six X characters end. The
    // call writes the chosen name back into path.
    int descriptor = ::mkstemps(path.data(), 7);
    if (descriptor < 0)
        return Error::from_errno(errno);
    // Cleanup for failures while the descriptor is still open. After the close below it must not
    // be used, as it would close the same number a second time.
    auto drop = [&](Error error) {
        ::close(descriptor);
        ::unlink(path.c_str());
        return error;
    };
    auto options = http_options(timeout, m_settings.download_timeout_seconds);
    options.headers = {"Accept: application/octet-stream"};
    options.max_body_bytes = m_settings.max_package_bytes;
    // Each piece goes to the verifier and to the file in the order it arrives, so the signature is
    // checked over the same bytes that were written. The captured locals outlive the callback
    // because http_get returns only when the request is over.
    options.on_data = [&](std::span<std::uint8_t const> data) -> ErrorOr<void> {
        verifier.update(data);
        // write may take only part of the data or be interrupted by a signal, so the loop
        // continues from the count already written.
        for (std::size_t written = 0; written < data.size();) {
            auto count = ::write(descriptor, data.data() + written, data.size() - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return Error::from_errno(errno);
            written += std::size_t(count);
        }
        return {};
    };
    if (progress) {
        // Without a known length the page receives contentLength as null and cannot work out a
        // percentage.
        options.on_start = [progress](std::optional<std::uint64_t> length) {
            progress->send({{"event", "Started"},
                            {"data", {{"contentLength", length ? json(*length) : json(nullptr)}}}});
        };
        options.on_chunk = [progress](std::size_t length) {
            progress->send({{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
        };
    }
    auto response = http_get(update.url, options);
    if (response.is_error())
        return drop(response.release_error());
    // The status is looked at after the transfer, when the body of an error answer may already be
    // in the file, so the file is dropped as well.
    if (response.value().status < 200 || response.value().status > 299)
        return drop(Error::with_kind("Updater", "Download request failed with status: " +
                                                    std::to_string(response.value().status)));
    // Some write errors are reported only on close, so a failure here counts as a failed download.
    if (::close(descriptor) != 0) {
        ::unlink(path.c_str());
        return Error::from_errno(errno);
    }
    // Tells the page that the transfer is over, not that the package was accepted: verification
    // follows and can still reject the call.
    if (progress)
        progress->send({{"event", "Finished"}});
    // finish comes after the last update, and the trusted comment is consulted only if it
    // succeeded.
    auto verified = verifier.finish();
    if (!verified.is_error())
        verified = check_signed_version(verifier.trusted_comment(), update.version);
    if (verified.is_error()) {
        ::unlink(path.c_str());
        return verified.release_error();
    }
    return path;
}

// The file name of the running executable, taken from the link Linux keeps under /proc, or an
// empty text if the link cannot be read. It is handed to install_update_package along with the
// folder.
std::string UpdaterService::program_name() const {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.filename().string();
}

std::string UpdaterService::application_folder() const {
    // A folder given to the constructor takes precedence; otherwise it is the one that holds the
    // running executable.
    if (!m_application_folder.empty())
        return m_application_folder;
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

void UpdaterService::download_in_background(
    InvokeCall const& call, DownloadArguments const& arguments,
    std::function<void(Update const&, std::shared_ptr<DownloadedPackage>)> then) {
    // The handle and the channel are resolved before the background work starts, so a bad argument
    // is rejected without any request being made.
    auto update = update_for(call, arguments.rid);
    if (!update)
        return call.reject("The resource id " + std::to_string(arguments.rid) + " is invalid.");
    auto channel = Channel::from_argument(arguments.on_event, call);
    if (channel.is_error())
        return call.reject(channel.error().message());
    // The channel is moved into the task because fetch_and_verify only gets a pointer to it, which
    // must stay valid for the whole download.
    run_in_background([this, call, update = *update, channel = channel.release_value(),
                       timeout = arguments.timeout, then = std::move(then)] {
        auto package = fetch_and_verify(update, &channel, timeout);
        if (package.is_error())
            return call.reject(package.error().message());
        // From here the file belongs to the DownloadedPackage and goes with its last owner. `then`
        // runs on the background thread and has to answer the call itself.
        then(update, std::make_shared<DownloadedPackage>(package.release_value()));
    });
}

void UpdaterService::download_and_install(InvokeCall const& call, DownloadArguments arguments) {
    download_in_background(
        call, arguments, [this, call](Update const& update, std::shared_ptr<DownloadedPackage> package) {
            auto folder = application_folder();
            // An empty folder means the executable's location could not be read, so there is
            // nothing to replace and the call is rejected.
            if (folder.empty())
                return call.reject("the application folder cannot be found");
            auto installed =
                install_update_package(package->path, folder, program_name(), m_settings.max_unpacked_bytes);
            if (installed.is_error())
                return call.reject(installed.error().message());
            log_line("Updater", "installed version " + update.version + " into " + folder);
            call.resolve(nullptr);
        });
}

void UpdaterService::download(InvokeCall const& call, DownloadArguments arguments) {
    download_in_background(
        call, arguments, [this, call](Update const&, std::shared_ptr<DownloadedPackage> package) {
            // The table takes over the package, so its file stays until the handle is closed or
            // used up by install. The call is settled with the outcome of add.
            call.settle(m_environment->resources->for_webview(call.webview_label).add(std::move(package)));
        });
}

void UpdaterService::install(InvokeCall const& call, InstallArguments arguments) {
    ResourceTables::Owner owner{call.window_label, call.webview_label};
    if (!update_for(call, arguments.update_rid))
        return call.reject("The resource id " + std::to_string(arguments.update_rid) + " is invalid.");
    // A DownloadedPackage is created only after fetch_and_verify has succeeded, so the signature
    // is not checked again here. A number that belongs to another kind of resource gives null and
    // is rejected.
    auto downloaded = std::dynamic_pointer_cast<DownloadedPackage>(
        m_environment->resources->look_up(arguments.bytes_rid, owner));
    if (!downloaded)
        return call.reject("The resource id " + std::to_string(arguments.bytes_rid) + " is invalid.");
    // The package is used up by the install: the handle goes with it (its file once installed).
    (void)m_environment->resources->close(arguments.bytes_rid, owner);
    // The task now holds the package itself, as the table has let go of it. The file therefore
    // lasts through the install and is deleted afterwards whether it succeeded or not, so a failed
    // install needs a new download.
    run_in_background([this, call, package = std::move(downloaded)] {
        auto installed = install_update_package(package->path, application_folder(), program_name(),
                                                m_settings.max_unpacked_bytes);
        installed.is_error() ? call.reject(installed.error().message()) : call.resolve(nullptr);
    });
}

} // namespace tourvane
