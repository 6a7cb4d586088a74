// The `opener` service (open_url, open_path, reveal_item_in_dir) and the `shell` service's
// open: hand an address or a file to the desktop's default handler (GIO, with xdg-open as
// the fallback), within their scopes. open_path never starts programs: executables and
// .desktop launchers are refused.
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"
#include "services/common/ServiceEnvironment.h"

namespace tourvane {

// Opens with the desktop's default application; false when neither GIO nor xdg-open could.
ErrorOr<void> open_with_default_handler(std::string const& uri);

class OpenerService final : public NativeService, public CommandHandler {
public:
    explicit OpenerService(std::shared_ptr<ServiceEnvironment> environment)
        : m_environment(std::move(environment)) {}
    std::string_view name() const override { return "opener"; }
    std::optional<std::string> page_script() const override;
    bool handle_command(InvokeCall const&) override;

    struct UrlArguments {
        std::string url;
        std::optional<std::string> with;
        static ErrorOr<UrlArguments> decode(ArgumentReader&);
    };
    struct PathArguments {
        std::string path;
        std::optional<std::string> with;
        static ErrorOr<PathArguments> decode(ArgumentReader&);
    };
    void open_url(InvokeCall const&, UrlArguments);
    void open_path(InvokeCall const&, PathArguments);
    void reveal_item_in_dir(InvokeCall const&, PathArguments);

private:
    std::shared_ptr<ServiceEnvironment> m_environment;
};

class ShellService final : public NativeService, public CommandHandler {
public:
    static constexpr char default_open_pattern[] = "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";

    std::string_view name() const override { return "shell"; }
    std::optional<std::string> page_script() const override;
    bool handle_command(InvokeCall const&) override;

    struct OpenArguments {
        std::string path;
        std::optional<std::string> with;
        static ErrorOr<OpenArguments> decode(ArgumentReader&);
    };
    void open(InvokeCall const&, OpenArguments);
};

// Whether an address passes the shell's open pattern (mailto:, tel:, http:// or https://, then a
// word character and at least one more character on the line), read in one pass without a regular
// expression; addresses longer than max_open_address_length never pass.
inline constexpr std::size_t max_open_address_length = 64 * 1024;
bool matches_open_pattern(std::string_view address);

// Whether open_path may hand this file to the desktop: not a program or a launcher.
bool is_safe_to_open(std::string const& canonical_path);

} // namespace tourvane
