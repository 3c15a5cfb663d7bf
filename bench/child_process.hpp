#pragma once
// A child process that tells its parent something on a pipe: the game's first-frame mark, a
// benchmark's own child writing its figures.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// This process's environment without the variables named (each "NAME="), then `add`.
inline std::vector<std::string> environmentWithout(std::initializer_list<const char*> drop,
                                                   const std::vector<std::string>& add) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool dropped = false;
        for (const char* d : drop) dropped = dropped || v.rfind(d, 0) == 0;
        if (!dropped) env.push_back(v);
    }
    env.insert(env.end(), add.begin(), add.end());
    return env;
}

// Runs `program` with `args` and `env`, its output to /dev/null, with the write end of a
// pipe as its descriptor `childFd`. `started` is called right after the spawn and
// `firstByte` when the first byte arrives; the child's writes are read to the end (the pipe
// closes when it exits) and it is waited for. Returns what it wrote; `ok` tells whether it
// ran and ended with code 0; `usage`, when given, receives the child's resource use.
inline std::string runTelling(const std::string& program, const std::vector<std::string>& args,
                              std::vector<std::string> env, int childFd, bool& ok,
                              const std::function<void()>& started = [] {},
                              const std::function<void()>& firstByte = [] {}, rusage* usage = nullptr) {
    ok = false;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, pipeFds[1], childFd);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
    close(pipeFds[1]);
    std::string text;
    if (spawned) {
        started();
        char buf[256];
        for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) {
            if (text.empty()) firstByte();
            text.append(buf, static_cast<std::size_t>(n));
        }
        int status = 0;
        rusage ru{};
        wait4(pid, &status, 0, &ru);
        if (usage) *usage = ru;
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    close(pipeFds[0]);
    return text;
}

}  // namespace bench
