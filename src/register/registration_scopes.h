#pragma once

// The registrations that reach the browsers: the current user's own and an installer's for every
// user of the machine, told apart so that neither looks missing.

#include <optional>
#include <string>

#include "platform/browser_registration.h"
#include "register/status_record.h"

namespace zeb {

struct Registrations {
    std::optional<FoundRegistration> machine;
    std::optional<FoundRegistration> user;
};

Registrations find_registrations();
// "Instalace pro všechny uživatele: <manifest> (Chrome, …)" or the user's own.
std::string scope_line(Scope scope, const FoundRegistration& found);
// After a registration or unregistration run: the machine's install, when there is one, as a line
// and a note on how it meets the user's own registration, which is there or not.
void add_machine_install(StatusRecord& record, const std::optional<FoundRegistration>& machine,
                         bool user_registered);
// What --status shows: both scopes as they are now, registering nothing.
StatusRecord registrations_record(const Registrations& found);

}  // namespace zeb
