/*
 * Makes the record of each registration outcome and turns it into a script for the status page.
 * The builders fill a StatusRecord, status_record_json serialises it, and status_script assigns
 * that JSON to a global of the page.
 */
#include "register/status_record.h"

#include <nlohmann/json.hpp>

namespace zeb {

StatusRecord registered_record(const std::string& executable,
                               const std::vector<std::string>& browsers,
                               const std::string& manifest, const std::vector<std::string>& hints) {
    std::string names;
    // With no browsers the list stays empty and its line shows the label alone.
    for (const auto& browser : browsers) names += (names.empty() ? "" : ", ") + browser;
    std::vector<std::string> lines = {"Program: " + executable, "Prohlížeče: " + names,
                                      "Manifest: " + manifest};
    // Hints follow the three facts, in the order they were given.
    lines.insert(lines.end(), hints.begin(), hints.end());
    return StatusRecord{
        .ok = true,
        .title = "Overlay je zaregistrovaný v prohlížeči",
        .lines = lines,
        .notes =
            {
                kStartsByItselfNote,
                "Když soubor přesunete jinam, spusťte ho znovu – registrace se aktualizuje.",
                kCloseWindowNote,
            },
    };
}

StatusRecord failed_record(const std::string& error) {
    // The error goes into the title, so a failed record needs no lines or notes.
    return StatusRecord{
        .ok = false, .title = "Registrace selhala: " + error, .lines = {}, .notes = {}};
}

StatusRecord unregistered_record() {
    return StatusRecord{.ok = true, .title = "Registrace odstraněna", .lines = {}, .notes = {}};
}

std::string status_record_json(const StatusRecord& record) {
    // The ordered type keeps the keys as inserted; plain json would sort them and put "lines"
    // first.
    nlohmann::ordered_json out;
    out["ok"] = record.ok;
    out["title"] = record.title;
    out["lines"] = record.lines;
    out["notes"] = record.notes;
    // Error texts come from the system and may carry bytes that are not UTF-8; they must not
    // keep the status window from opening.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string status_script(const StatusRecord& record) {
    return "window.__ZEB_STATUS = " + status_record_json(record) + ";";
}

}  // namespace zeb
