// The built-in `window` group: queries and changes of the calling window (or the window named
// by the optional `label` argument). Its page script makes elements with the drag-region
// attribute move the window when pressed and toggle maximised on a double click.
//
//     plugin:window|internal_toggle_maximize {}         -> null
//     plugin:window|inner_size {}                        -> {"width":2560,"height":1800}
//     plugin:window|set_size {value: {Logical: {width: 900, height: 700}}}
//
// Commands it does not carry out (monitors, cursor, effects, ...) are answered
// "Command <name> not found".
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"

namespace tourvane {

inline constexpr char drag_region_attribute[] = "data-tourvane-drag-region";

class WindowGroup final : public NativeService, public CommandHandler {
public:
    std::string_view name() const override { return "window"; }
    ErrorOr<void> initialise(Application&, nlohmann::json const&) override;
    std::optional<std::string> page_script() const override;
    bool handle_command(InvokeCall const&) override;

    struct LabelArgument {
        std::optional<std::string> label;
        static ErrorOr<LabelArgument> decode(ArgumentReader&);
    };
    struct TitleArguments {
        std::optional<std::string> label;
        std::string value;
        static ErrorOr<TitleArguments> decode(ArgumentReader&);
    };
    // The largest width or height set_size takes, in pixels: the X server's limit, with room for a scale
    // of 2.
    static constexpr double max_window_extent = 16384;
    struct SizeArguments {
        std::optional<std::string> label;
        bool logical{true};
        double width{0};
        double height{0};
        static ErrorOr<SizeArguments> decode(ArgumentReader&);
    };

    // The toolkit window (GtkWindow*) a call is about, or nothing (answered with an error).
    void* window_for(InvokeCall const&, std::optional<std::string> const& label) const;
    void with_window(InvokeCall const&, std::optional<std::string> const& label,
                     std::function<nlohmann::json(void*)> const& action) const;

    void set_title(InvokeCall const&, TitleArguments);
    void set_size(InvokeCall const&, SizeArguments);
    void get_all_windows(InvokeCall const&, NoArguments);

private:
    Application* m_application{nullptr};
};

} // namespace tourvane
