/*
 * Finds the registrations of the whole machine and of the current user, and words them for a
 * StatusRecord. What find_registrations returns becomes a new record in registrations_record,
 * while add_machine_install extends the record of a finished run. Both describe a scope through
 * scope_line and put the note on precedence ahead of the other notes.
 */
#include "register/registration_scopes.h"

#include <string>
#include <vector>

#include "register/path_text.h"
#include "register/registration.h"

namespace zeb {

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

const char* const kUserWins = "Registrace pro tohoto uživatele má v prohlížečích přednost.";

}  // namespace

Registrations find_registrations() {
    auto manifest = manifest_path();
    // An unknown data folder does not end the search: both scopes are still looked up, with an
    // empty manifest path.
    const HostManifest host = host_manifest(manifest ? *manifest.value : std::filesystem::path());
    return Registrations{.machine = browser_find_host(Scope::machine, host),
                         .user = browser_find_host(Scope::user, host)};
}

std::string scope_line(Scope scope, const FoundRegistration& found) {
    const char* who = scope == Scope::machine ? "Instalace pro všechny uživatele: "
                                              : "Registrace pro tohoto uživatele: ";
    // Two browsers A and B end the line with "(A, B)".
    return who + path_text(found.manifest) + " (" + joined(found.browsers) + ")";
}

void add_machine_install(StatusRecord& record, const std::optional<FoundRegistration>& machine,
                         bool user_registered) {
    // Without a machine install the record stays as the run made it.
    if (!machine) return;
    record.lines.push_back(scope_line(Scope::machine, *machine));
    record.notes.insert(record.notes.begin(),
                        user_registered
                            ? kUserWins
                            : "Instalaci pro všechny uživatele odstraní až odinstalace programu.");
}

StatusRecord registrations_record(const Registrations& found) {
    // Past this return at least one scope is present, so the title below may take a missing
    // machine install to mean the user's own registration.
    if (!found.machine && !found.user) {
        return StatusRecord{
            .ok = false,
            .title = "Overlay není zaregistrovaný",
            .lines = {},
            .notes = {"Spusťte program bez argumentů – zaregistruje se pro vás."},
        };
    }
    StatusRecord record{
        .ok = true,
        .title = found.machine ? "Overlay je nainstalovaný pro všechny uživatele"
                               : "Overlay je zaregistrovaný pro tohoto uživatele",
        .lines = {},
        .notes = {kStartsByItselfNote, kCloseWindowNote},
    };
    if (found.machine) record.lines.push_back(scope_line(Scope::machine, *found.machine));
    if (found.user) record.lines.push_back(scope_line(Scope::user, *found.user));
    // Only when both exist is there a precedence to explain.
    if (found.machine && found.user) record.notes.insert(record.notes.begin(), kUserWins);
    return record;
}

}  // namespace zeb
