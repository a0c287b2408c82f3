// Runs a piece of a test in a process of its own under setrlimit budgets (processor seconds,
// address space, file size) and an alarm for the wall-clock time, with its standard output and
// error captured. A body that overruns is killed by the kernel (SIGXCPU, SIGKILL on the hard
// limit) or by the alarm (SIGALRM), which the result reports.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace blocklab::graphics::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

struct Budget {
  int cpu_seconds = 20;
  int wall_seconds = 60;
  // Address space; 0 for none. AddressSanitizer reserves terabytes up front, so under it the
  // memory budget is not set and only time is bounded.
  std::uint64_t memory_bytes = 0;
  std::uint64_t file_bytes = 0;  // largest file the body may write (SIGXFSZ ignored); 0: none
  bool as_nobody = false;        // run as the unprivileged user nobody when started as root
};

struct ChildResult {
  int exit_code = -1;  // when it exited
  int signal = 0;      // when it was killed
  std::string out, err;
  bool finished() const { return signal == 0; }
};

// The user nobody, when this process runs as root and so passes every permission check.
inline bool nobody_ids(uid_t& uid, gid_t& gid) {
  if (::geteuid() != 0) return false;
  const passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr) return false;
  uid = pw->pw_uid;
  gid = pw->pw_gid;
  return true;
}

// The body's return value is the child's exit code. Runs it in a forked child under budget.
inline ChildResult run_in_child(const Budget& budget, const std::function<int()>& body) {
  char out_name[] = "/tmp/blocklab-child-out-XXXXXX";
  char err_name[] = "/tmp/blocklab-child-err-XXXXXX";
  const int out_fd = ::mkstemp(out_name);
  const int err_fd = ::mkstemp(err_name);
  ChildResult result;
  std::cout.flush();  // what this process has buffered must not be written by the child too
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    const auto limit = [](int resource, std::uint64_t value, std::uint64_t hard) {
      rlimit r{static_cast<rlim_t>(value), static_cast<rlim_t>(hard)};
      ::setrlimit(resource, &r);
    };
    limit(RLIMIT_CPU, budget.cpu_seconds, budget.cpu_seconds + 1);
    if (budget.memory_bytes != 0 && !kAddressSanitizer)
      limit(RLIMIT_AS, budget.memory_bytes, budget.memory_bytes);
    if (budget.file_bytes != 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      limit(RLIMIT_FSIZE, budget.file_bytes, budget.file_bytes);
    }
    uid_t uid = 0;
    gid_t gid = 0;
    if (budget.as_nobody && nobody_ids(uid, gid)) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(125);
    }
    ::alarm(static_cast<unsigned>(budget.wall_seconds));
    int code = 126;
    try {
      code = body();
    } catch (...) {
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  ::close(out_fd);
  ::close(err_fd);
  const auto slurp = [](const char* name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  result.out = slurp(out_name);
  result.err = slurp(err_name);
  ::unlink(out_name);
  ::unlink(err_name);
  if (pid < 0) return result;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// Runs a program (argv[0] its path) in a child under budget, as run_in_child.
inline ChildResult run_program(const Budget& budget, const std::vector<std::string>& argv) {
  return run_in_child(budget, [&] {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    return 127;
  });
}

}  // namespace blocklab::graphics::testing
