// kfx run as a child process, as a shell or a render farm runs it: its standard output and error go to files,
// its environment may add variables, and the case may signal it once its files show how far it got.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class KfxChild {
public:
    // Starts KFX_PROGRAM with `args`; `output` and `errors` receive its standard streams (empty: /dev/null;
    // "-": the stream closed). `environment` adds NAME=VALUE entries to the case's own.
    KfxChild(const std::vector<std::string>& args, const std::filesystem::path& output,
             const std::filesystem::path& errors, const std::vector<std::string>& environment = {}) {
        std::vector<std::string> argv{KFX_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp;
        for (std::string& a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        std::vector<std::string> env(environment);
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        redirect(actions, STDOUT_FILENO, output);
        redirect(actions, STDERR_FILENO, errors);
        // A child must not inherit a signal the case's process ignores or blocks.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        started_ = posix_spawn(&pid_, argp[0], &actions, &attributes, argp.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~KfxChild() {
        if (started_ && !ended_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    KfxChild(const KfxChild&) = delete;
    KfxChild& operator=(const KfxChild&) = delete;

    bool started() const { return started_; }
    pid_t pid() const { return pid_; }

    // Polls `reached` until it holds; false when the child ended first or a minute went by.
    bool waitUntil(const std::function<bool()>& reached) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < limit) {
            if (reached()) return true;
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                ended_ = true;
                return reached();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void signal(int number) const { ::kill(pid_, number); }
    // The wait status once it ended.
    int wait() {
        if (!ended_) {
            while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
            ended_ = true;
        }
        return status_;
    }

private:
    static void redirect(posix_spawn_file_actions_t& actions, int stream, const std::filesystem::path& file) {
        if (file == "-")
            posix_spawn_file_actions_addclose(&actions, stream);
        else
            posix_spawn_file_actions_addopen(&actions, stream, file.empty() ? "/dev/null" : file.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }

    pid_t pid_ = -1;
    int status_ = 0;
    bool started_ = false;
    bool ended_ = false;
};
