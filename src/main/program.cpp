/*
 * Carries out the one mode that select_mode picks and returns the exit status. Registering or
 * unregistering happens while the argument of run_status_app is evaluated, so the work is done
 * before that application starts and the window only shows its record.
 */
#include <cstdlib>

#include "main/applications.h"
#include "main/mode.h"
#include "main/usage.h"
#include "register/registration.h"
#include "register/registration_scopes.h"

namespace zeb {

int run_program(const std::vector<std::string>& args, const ShellConfig& config,
                const MakeHostHooks& make_hooks, std::ostream& out, std::ostream& err) {
    const Mode mode = select_mode(args);
    switch (mode.kind) {
        case Mode::Kind::host:
            return run_host_app(config, std::nullopt, make_hooks(), err);
        case Mode::Kind::demo:
            // With "--demo" as the last argument the label is empty, yet the request itself is
            // present, which tells a demo from host mode's nullopt.
            return run_host_app(config, DemoRequest{mode.demo_label}, make_hooks(), err);
        case Mode::Kind::unregistration:
            return run_status_app(config, unregister_host(), err);
        case Mode::Kind::status:
            return run_status_app(config, registrations_record(find_registrations()), err);
        case Mode::Kind::write_manifest:
            if (auto failure = write_manifest_beside_program()) {
                err << "cannot write the manifest: " << *failure << "\n";
                return EXIT_FAILURE;
            }
            return EXIT_SUCCESS;
        case Mode::Kind::help:
            out << usage_text();
            return EXIT_SUCCESS;
        case Mode::Kind::version:
            out << version_text();
            return EXIT_SUCCESS;
        case Mode::Kind::registration:
            break;
    }
    // Reached with no arguments and also with unrecognised ones alone, such as "--foo".
    return run_status_app(config, register_host(), err);
}

}  // namespace zeb
