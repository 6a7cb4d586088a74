// The Tourvane desktop program: the start-up sequence, then the event loop until the process
// ends (status 0 on every normal end, a fatal report and abort otherwise).
#include "main/FatalReport.h"
#include "main/Startup.h"

int main() {
    tourvane::prepare_process_for_fatal_stops();
    tourvane::run_application(tourvane::default_startup_options());
}
