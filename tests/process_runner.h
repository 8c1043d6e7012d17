/*
 * Starts a program as a forked child with extra environment variables, its standard output and
 * error sent to files named from a log base. It then lets a test poll for the exit code, kill the
 * child, or read the captured output. StartProcess fills a ChildProcess's paths and pid. Wait and
 * Kill reap the child and set pid to -1, so the destructor's Kill does nothing afterwards.
 */
#pragma once
// Runs the glomix program as a child process with extra environment, for tests of exit codes,
// the single-instance guard and the command line.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace glomix::testing {

struct ChildProcess {
  pid_t pid = -1;
  std::string outPath, errPath;

  // Exit code, or -1 when it did not end within `timeoutMs`.
  int Wait(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        pid = -1;
        // A child ended by a signal reports 128 plus the signal number, as shells do: SIGKILL (9)
        // gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  void Kill(int signal = SIGKILL) {
    if (pid > 0) {
      kill(pid, signal);
      int status;
      // The blocking wait reaps the child, so no zombie stays behind.
      waitpid(pid, &status, 0);
      pid = -1;
    }
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Out() const { return Slurp(outPath); }
  std::string Err() const { return Slurp(errPath); }
  ~ChildProcess() { Kill(); }
};

inline void StartProcess(ChildProcess* child, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& logBase) {
  child->outPath = logBase + ".out";
  child->errPath = logBase + ".err";
  pid_t pid = fork();
  if (pid == 0) {
    // Only the child's environment changes, and execv passes it on.
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    int out = open(child->outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(child->errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit skips the atexit handlers and the stdio buffers that
    // fork copied from the test process.
    _exit(127);
  }
  child->pid = pid;
}

}  // namespace glomix::testing
