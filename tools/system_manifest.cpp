// Writes the native-messaging manifests for every user that name the program at the given path,
// each in its browser's folder below the given root: the package's manifests are made by the same
// code as the registration's, and go where the registration looks for them.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/linux/machine_places.h"
#include "register/registration.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zeb_system_manifest PROGRAM ROOT\n";
        return 2;
    }
    const std::filesystem::path root = argv[2];
    for (const auto& place : zeb::machine_places()) {
        const auto folder = root / std::filesystem::path(place.where).relative_path();
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / (std::string(zeb::HOST_NAME) + ".json"),
                          std::ios::binary | std::ios::trunc);
        out << zeb::manifest_text(argv[1]);
        if (!out.good()) {
            std::cerr << "zeb_system_manifest: cannot write into " << folder << "\n";
            return 1;
        }
    }
    return 0;
}
