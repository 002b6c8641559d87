#include "tests/support/unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace kavulo::test {

bool DropToUnprivilegedUser() {
  return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 && setuid(kUnprivilegedId) == 0 &&
         geteuid() == kUnprivilegedId;
}

void RunAsUnprivilegedUser(const std::filesystem::path& owned, const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  std::cout.flush();
  std::fflush(nullptr);
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  const int parts_before = result->total_part_count();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 0;
    std::error_code ec;
    bool handed = lchown(owned.c_str(), kUnprivilegedId, kUnprivilegedId) == 0;
    for (auto it = std::filesystem::recursive_directory_iterator(owned, ec);
         handed && !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      handed = lchown(it->path().c_str(), kUnprivilegedId, kUnprivilegedId) == 0;
    if (!handed || ec) {
      std::cerr << "cannot hand " << owned << " to uid " << kUnprivilegedId << "\n";
      code = 2;
    } else if (!DropToUnprivilegedUser()) {
      std::cerr << "cannot drop to uid " << kUnprivilegedId << "\n";
      code = 3;
    } else {
      body();
      for (int i = parts_before; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed()) code = 1;
    }
    std::cout.flush();
    std::fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "run as uid " << kUnprivilegedId << ": status " << status << " (failures above)";
}

}  // namespace kavulo::test
