#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zeb::win32 {

// The virtual-key code of the key with a W3C KeyboardEvent.code name; none for unknown names.
std::optional<uint32_t> virtual_key_for_code(const std::string& code);

}  // namespace zeb::win32
