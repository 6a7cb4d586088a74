// The standard About panel of the desktop, showing the application's name and version (and
// copyright and authors when the configuration has them).
#pragma once

#include "app/Menu.h"

namespace tourvane {

class NativeWindow;

void show_about_panel(NativeWindow* parent, AboutMetadata const&);

} // namespace tourvane
