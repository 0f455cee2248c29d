// Network namespaces of the tests' own, named so that `ip netns exec` runs a program in them:
// screens on hosts of their own, joined by one bridge, within one machine.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace netns {

//! Why namespaces cannot be made here (not root, no `ip`), or "" when they can.
std::string whyUnavailable();

//! A named network namespace holding its loopback, up, and nothing else; deleted with all it
//! holds when destroyed.
class Namespace {
public:
    //! A namespace whose name says what it is for and no other run uses. Throws
    //! std::runtime_error with the reason when it cannot be made.
    explicit Namespace(const std::string& what);
    ~Namespace();
    Namespace(const Namespace&) = delete;
    Namespace& operator=(const Namespace&) = delete;

    const std::string& name() const { return namespaceName; }
    //! What runs command inside: `ip netns exec NAME` and the command.
    std::vector<std::string> exec(const std::vector<std::string>& command) const;
    //! A shell command line that runs command (shell words) inside.
    std::string shell(const std::string& command) const;
    //! Runs each line of commands (for `ip`, without the word ip) inside; throws
    //! std::runtime_error naming the first that fails.
    void ip(const std::vector<std::string>& commands) const;
    //! Calls what on a thread that has entered the namespace, and waits for it: the sockets it
    //! makes stay in the namespace, for any thread to use. Rethrows what it throws.
    void runInside(const std::function<void()>& what) const;

private:
    std::string namespaceName;
};

//! Namespaces joined by veth pairs to one bridge, as hosts on one network: the hub holds the
//! bridge, at 10.200.0.1/24, and member i (from 0) is 10.200.0.(10 + i) on its eth0. Each has
//! a route for multicast (224.0.0.0/4) onto that network, which joining a group and sending to
//! one need where there is no default route. The bridge does not snoop IGMP, so it floods
//! every group to every member, as a plain switch does.
class Bridge {
public:
    //! Throws std::runtime_error with the reason when the namespaces cannot be made.
    explicit Bridge(int members);

    const Namespace& hub() const { return *hubNamespace; }
    const Namespace& member(int i) const { return *members.at(std::size_t(i)); }

private:
    std::unique_ptr<Namespace> hubNamespace;
    std::vector<std::unique_ptr<Namespace>> members;
};

}  // namespace netns
