#include "platform/os/termination.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/core/thread.h"
#include "platform/core/trace.h"

namespace os {
namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void BlockTerminationSignals() {
  sigset_t set = TerminationSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

struct TerminationWatch::Impl {
  int fd = -1;
  kavulo::StoppableThread thread;
};

TerminationWatch::TerminationWatch(Callback on_signal) : impl_(std::make_unique<Impl>()) {
  sigset_t set = TerminationSet();
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  // A signal that is not blocked in every thread may end the process before the watcher reads it.
  for (int s : {SIGTERM, SIGINT, SIGHUP})
    if (!sigismember(&blocked, s)) {
      kavulo::DebugTrace("termination signals are not blocked; they keep their default action");
      return;
    }
  impl_->fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (impl_->fd < 0) {
    kavulo::DebugTrace("termination signals cannot be watched");
    return;
  }
  int fd = impl_->fd;
  impl_->thread.Start("termination", [fd, on_signal = std::move(on_signal)](kavulo::Event& stop) {
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {stop.descriptor(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      signalfd_siginfo info{};
      while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        kavulo::DebugTrace("signal %u: the program ends", info.ssi_signo);
        if (on_signal) on_signal(static_cast<int>(info.ssi_signo));
      }
    }
  });
}

TerminationWatch::~TerminationWatch() {
  impl_->thread.Stop(1000);
  if (impl_->fd >= 0) close(impl_->fd);
}

bool TerminationWatch::watching() const { return impl_->fd >= 0; }

}  // namespace os
