// The resolved capability tables: which native commands the pages of which window and origin
// may call. The command gate fills and consults them; until it does, the tables grant nothing.
#pragma once

namespace tourvane {

class CapabilityTables {
public:
    // Whether the tables declare commands of the application itself (this program has none).
    bool declares_application_commands() const { return false; }
};

} // namespace tourvane
