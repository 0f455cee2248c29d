/*
 * Builds real network namespaces by running `ip` commands through a shell, and joins several of
 * them by a bridge. A Namespace holds only a name: setup, command prefixes and the file opened for
 * setns are all derived from it, and its destructor deletes the namespace by it. Bridge makes its
 * hub first, then creates and attaches members one at a time. A failing setup command surfaces as
 * std::runtime_error with the command's error output, whereas the result of a deletion is ignored.
 */
#include "network_namespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

#include "shell_run.h"

namespace netns {
namespace {

// The process id keeps concurrent runs apart and the atomic counter keeps names within one run
// apart: in process 42, a first call with "hub" gives embertrail-42-1-hub.
std::string uniqueName(const std::string& what) {
    static std::atomic<int> made{0};
    return "embertrail-" + std::to_string(getpid()) + "-" + std::to_string(++made) + "-" + what;
}

void mustRun(const std::string& command) {
    const shellrun::Result run = shellrun::run(command);
    if (run.status != 0) {
        throw std::runtime_error(command + " failed (status " + std::to_string(run.status) +
                                 "): " + run.err);
    }
}

}  // namespace

std::string whyUnavailable() {
    if (geteuid() != 0) {
        return "network namespaces of the test's own need root (ip netns add); this runs as "
               "uid " +
               std::to_string(geteuid());
    }
    if (shellrun::run("command -v ip").status != 0) return "ip (iproute2) is not installed";
    try {
        // Being root is not proof enough, since a container may still refuse, so this tries the
        // real operations. The probe's namespace is deleted on leaving the block.
        Namespace probe("probe");
        probe.ip({"link add probe0 type bridge"});
    } catch (const std::exception& failure) {
        return std::string("cannot make a network namespace with a bridge: ") + failure.what();
    }
    return "";
}

Namespace::Namespace(const std::string& what) : namespaceName(uniqueName(what)) {
    mustRun("ip netns add " + namespaceName);
    try {
        ip({"link set lo up"});
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the namespace
        // just added has to be deleted here.
        shellrun::run("ip netns delete " + namespaceName);
        throw;
    }
}

Namespace::~Namespace() { shellrun::run("ip netns delete " + namespaceName); }

std::vector<std::string> Namespace::exec(const std::vector<std::string>& command) const {
    // A path, since the program runs are execv'd without a search.
    static const std::string ipPath = [] {
        // Looked up once per process. The output ends in a newline, which would otherwise become
        // part of the path.
        std::string path = shellrun::run("command -v ip").out;
        while (!path.empty() && path.back() == '\n') path.pop_back();
        return path.empty() ? std::string("/usr/sbin/ip") : path;
    }();
    std::vector<std::string> inside{ipPath, "netns", "exec", namespaceName};
    inside.insert(inside.end(), command.begin(), command.end());
    return inside;
}

std::string Namespace::shell(const std::string& command) const {
    // The command is joined on unquoted, so the calling shell parses it first: of `a | b`, only a
    // runs inside.
    return "ip netns exec " + namespaceName + " " + command;
}

void Namespace::ip(const std::vector<std::string>& commands) const {
    for (const std::string& command : commands) mustRun("ip -n " + namespaceName + " " + command);
}

void Namespace::runInside(const std::function<void()>& what) const {
    std::exception_ptr failure;
    std::thread inside([&] {
        try {
            const std::string path = "/run/netns/" + namespaceName;
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
            // Only this thread moves; the test's own threads stay where they are.
            const int entered = setns(fd, CLONE_NEWNET);
            close(fd);
            if (entered != 0)
                throw std::runtime_error(std::string("setns: ") + std::strerror(errno));
            what();
        } catch (...) {
            // An exception leaving a thread's function would terminate the process, so it is
            // carried out and rethrown after the join.
            failure = std::current_exception();
        }
    });
    inside.join();
    if (failure) std::rethrow_exception(failure);
}

Bridge::Bridge(int count) : hubNamespace(std::make_unique<Namespace>("hub")) {
    hubNamespace->ip({"link add br0 type bridge mcast_snooping 0", "addr add 10.200.0.1/24 dev br0",
                      "link set br0 up", "route add 224.0.0.0/4 dev br0"});
    for (int i = 0; i < count; ++i) {
        members.push_back(std::make_unique<Namespace>("screen" + std::to_string(i)));
        const Namespace& member = *members.back();
        const std::string hubEnd = "v" + std::to_string(i);
        // The peer is created directly in the member's namespace, so every member can call its end
        // eth0, while the hub's ends need distinct names: v0, v1 and so on.
        hubNamespace->ip({"link add " + hubEnd + " type veth peer name eth0 netns " + member.name(),
                          "link set " + hubEnd + " master br0 up"});
        member.ip({"addr add 10.200.0." + std::to_string(10 + i) + "/24 dev eth0",
                   "link set eth0 up", "route add 224.0.0.0/4 dev eth0"});
    }
}

}  // namespace netns
