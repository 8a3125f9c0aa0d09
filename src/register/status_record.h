#pragma once

// The outcome of a registration run, as the status page shows it.

#include <string>
#include <vector>

namespace zeb {

struct StatusRecord {
    bool ok = false;
    std::string title;
    std::vector<std::string> lines;  // facts, shown as a list
    std::vector<std::string> notes;  // hints, shown as muted paragraphs
};

// Notes of the records that say the program is registered.
inline constexpr const char* kStartsByItselfNote =
    "Overlay se spustí sám, když v Meetu začnete sdílet obrazovku (rozšíření Quorvel).";
inline constexpr const char* kCloseWindowNote = "Toto okno můžete zavřít.";

StatusRecord registered_record(const std::string& executable,
                               const std::vector<std::string>& browsers,
                               const std::string& manifest, const std::vector<std::string>& hints);
StatusRecord failed_record(const std::string& error);
StatusRecord unregistered_record();

// {"ok":…,"title":…,"lines":[…],"notes":[…]}, compact, in this order.
std::string status_record_json(const StatusRecord& record);
// "window.__ZEB_STATUS = " + the record's JSON + ";", run before the status page's own script.
std::string status_script(const StatusRecord& record);

}  // namespace zeb
