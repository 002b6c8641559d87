#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace kavulo::test {

// The user a root test run becomes to see what permissions do to everyone else (nobody).
inline constexpr uid_t kUnprivilegedId = 65534;

// Gives up root in this process for good: supplementary groups first, then group, then user.
bool DropToUnprivilegedUser();

// Runs `body` as a user whom permissions stop. Not root: right here. Root: in a forked child that
// hands `owned` (with everything in it) to the unprivileged user and drops to it; the child prints
// its own failures, and its failing fails the calling test. The child must start no threads.
void RunAsUnprivilegedUser(const std::filesystem::path& owned, const std::function<void()>& body);

}  // namespace kavulo::test
