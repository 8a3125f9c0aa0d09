#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zeb {

// The run chosen by the command line.
struct Mode {
    enum class Kind {
        host,
        registration,
        unregistration,
        status,          // shows what is registered, registering nothing
        write_manifest,  // an installer's step: the manifest beside the program, no window
        demo,
        help,
        version
    };
    Kind kind = Kind::registration;
    std::optional<std::string> demo_label;  // demo only: the argument after --demo

    bool operator==(const Mode&) const = default;
};

// The arguments without the program path; comparisons are exact and case-sensitive.
Mode select_mode(const std::vector<std::string>& args);

}  // namespace zeb
