// Runs a program as a child process and collects what it writes, for tests that must see the real
// program start, fail and exit. Header-only so every test executable can use it.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

struct ProcessResult
{
    int status = -1;       // exit status, or 128 + signal number when killed
    bool timedOut = false; // the child ran past the limit and was killed
    std::string output;    // standard output and standard error, interleaved
};

// argv[0] is the program path. `env` adds or replaces variables of this process's environment.
// `workDir`, when not empty, is the child's working folder.
inline ProcessResult RunProcess(const std::vector<std::string>& argv,
                                const std::vector<std::pair<std::string, std::string>>& env = {},
                                const std::string& workDir = {}, int timeoutMs = 60000)
{
    ProcessResult result;
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e)
    {
        std::string entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : env)
            replaced = replaced || entry.rfind(name + "=", 0) == 0;
        if (!replaced)
            envText.push_back(std::move(entry));
    }
    for (const auto& [name, value] : env)
        envText.push_back(name + "=" + value);

    std::vector<char*> argvPtr;
    for (const auto& a : argv)
        argvPtr.push_back(const_cast<char*>(a.c_str()));
    argvPtr.push_back(nullptr);
    std::vector<char*> envPtr;
    for (auto& e : envText)
        envPtr.push_back(e.data());
    envPtr.push_back(nullptr);

    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 2);
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argvPtr[0], &actions, nullptr, argvPtr.data(), envPtr.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFd[1]);
    if (rc != 0)
    {
        close(pipeFd[0]);
        result.output = "spawn failed";
        return result;
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{pipeFd[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        ssize_t n = read(pipeFd[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFd[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.status = 128 + WTERMSIG(wstatus);
    return result;
}
