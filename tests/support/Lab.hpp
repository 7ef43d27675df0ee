#pragma once

#include <functional>
#include <memory>
#include <string>

#include "device/base/Ipv4Address.hpp"

namespace qr::test {

// The lab network: the engine binds every interface and broadcasts to
// 255.255.255.255, so its tests run in a network namespace of their own with
// throw-away controller hosts joined to it by veth pairs. Nothing ever leaves
// the machine.

// Moves the whole (still single-threaded) test process into a fresh network
// namespace with loopback up. Call first thing in main(); aborts on failure.
void enterLabNamespace();

// True when this process runs in a namespace made by enterLabNamespace and
// sees no interface but loopback and lab links.
bool inLabNamespace(std::string* why = nullptr);

// The first step of a lab suite's main, before any thread or socket exists: a
// run that only lists the tests (at build time) needs no lab and goes on as it
// is; any other run enters the lab namespace. False, after a message, when the
// process still sees a real interface and must not run its tests.
bool enterLabUnlessListing(int argc, char** argv);

// One simulated controller host: a named network namespace joined to the
// program's namespace by a veth pair, 10.99.<index>.1 on the program side and
// 10.99.<index>.2 on the host. The first host also carries the program side's
// default route, so limited broadcasts reach it. Removed on destruction, also
// when the test failed.
class LabHost {
public:
    explicit LabHost(int index);
    ~LabHost();
    LabHost(const LabHost&) = delete;
    LabHost& operator=(const LabHost&) = delete;

    const std::string& namespaceName() const { return nsName_; }
    const std::string& programLink() const { return programLink_; }
    Ipv4Address programAddress() const { return programAddress_; }
    Ipv4Address hostAddress() const { return hostAddress_; }

    // Adds or removes a further address on the program side of the link
    // (an interface coming up or going away at run time).
    void addProgramAddress(Ipv4Address address);
    void removeProgramAddress(Ipv4Address address);

    // Takes the host's end of the link down or up again, as when its cable is
    // pulled and put back: nothing crosses it meanwhile, neither end hears of
    // it (no FIN, no reset), and the program's addresses stay as they are.
    // What the program sends meanwhile is lost, never held for later.
    void setHostLinkUp(bool up);

    // Runs `body` on a new thread that lives inside the host's namespace (its
    // sockets belong to the host) and waits for it to finish.
    void runInside(const std::function<void()>& body) const;

    // Opens a file descriptor of the host's namespace (for setns).
    int openNamespace() const;

private:
    int index_;
    std::string nsName_;
    std::string programLink_;
    Ipv4Address programAddress_;
    Ipv4Address hostAddress_;
};

// Runs a shell command; throws std::runtime_error with its output when it fails.
void runCommand(const std::string& command);

}  // namespace qr::test
