#pragma once

// The two applications a run can build: the host (host and demo mode) and the status window
// (registration and unregistration mode).

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_entry.h"
#include "platform/shell.h"
#include "register/status_record.h"

namespace zeb {

// Makes the host's hooks; called only in host and demo mode, before the shell is built.
using MakeHostHooks = std::function<HostHooks()>;

// Builds and runs the host application; returns the exit status. Start-up failures are
// reported on err.
int run_host_app(const ShellConfig& config, const std::optional<DemoRequest>& demo,
                 const HostHooks& hooks, std::ostream& err);
// Builds and runs the application that shows the record in the status window.
int run_status_app(const ShellConfig& config, const StatusRecord& record, std::ostream& err);
// Selects the mode from the arguments (without the program path) and runs it; the usage and
// the version go to out.
int run_program(const std::vector<std::string>& args, const ShellConfig& config,
                const MakeHostHooks& make_hooks, std::ostream& out, std::ostream& err);

}  // namespace zeb
