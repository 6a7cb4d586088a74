// The default menu bar: the application menu (About, Hide, Quit), File, Edit, View, Window and
// Help, with the standard key equivalents.
//
//     Menu menu = TRY(build_default_menu(product_info, configuration, "Tourvane"));
#pragma once

#include "app/Menu.h"
#include "common/ErrorOr.h"
#include "context/Configuration.h"

namespace tourvane {

inline constexpr char const s_window_submenu_identity[] = "__tourvane_window_menu";
inline constexpr char const s_help_submenu_identity[] = "__tourvane_help_menu";

// `running_application_name` is the name the desktop reports for the running program (it goes
// after "About ", "Hide " and "Quit "); the application submenu is titled with the product name.
ErrorOr<Menu> build_default_menu(ProductInfo const&, Configuration const&,
                                 std::string const& running_application_name);

AboutMetadata about_metadata_for(ProductInfo const&, Configuration const&);

} // namespace tourvane
