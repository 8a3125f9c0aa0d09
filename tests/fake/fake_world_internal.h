#pragma once

// Shared by the fake facilities: the one world and its lock.

#include <mutex>
#include <string>

#include "fake/fake_platform.h"

namespace zeb::fake {

std::unique_lock<std::recursive_mutex> lock_world();
World& world_unlocked();
void record(std::string call);

}  // namespace zeb::fake
