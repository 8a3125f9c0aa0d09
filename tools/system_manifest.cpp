// Writes the native-messaging manifest that names the program at the given path: the package's
// manifests for all users are made by the same code as the registration's.
#include <fstream>
#include <iostream>

#include "register/registration.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zeb_system_manifest PROGRAM OUTPUT\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << zeb::manifest_text(argv[1]);
    return out.good() ? 0 : 1;
}
