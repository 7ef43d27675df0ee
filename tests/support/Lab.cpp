#include "support/Lab.hpp"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>

namespace qr::test {
namespace {

bool gEntered = false;

ino_t namespaceInode(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) {
        return 0;
    }
    return st.st_ino;
}

}  // namespace

void runCommand(const std::string& command) {
    std::string full = command + " 2>&1";
    FILE* pipe = ::popen(full.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run: " + command);
    }
    std::string output;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
        output.append(chunk.data());
    }
    const int status = ::pclose(pipe);
    if (status != 0) {
        throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command +
                                 "\n" + output);
    }
}

void enterLabNamespace() {
    if (::unshare(CLONE_NEWNET) != 0) {
        std::perror("lab: cannot create a private network namespace (run as root)");
        std::abort();
    }
    try {
        runCommand("ip link set lo up");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lab: %s\n", error.what());
        std::abort();
    }
    gEntered = true;
}

bool inLabNamespace(std::string* why) {
    auto fail = [why](const std::string& reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    if (!gEntered) {
        return fail("enterLabNamespace was not called");
    }
    const ino_t own = namespaceInode("/proc/self/ns/net");
    if (own == 0 || own == namespaceInode("/proc/1/ns/net")) {
        return fail("the process shares the machine's network namespace");
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return fail("cannot list interfaces");
    }
    std::string stray;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        const std::string name = it->ifa_name ? it->ifa_name : "";
        if (name != "lo" && name.rfind("qrl", 0) != 0) {
            stray = name;
        }
    }
    ::freeifaddrs(list);
    if (!stray.empty()) {
        return fail("a real interface is visible: " + stray);
    }
    return true;
}

bool enterLabUnlessListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--gtest_list_tests") {
            return true;
        }
    }
    enterLabNamespace();
    std::string why;
    if (!inLabNamespace(&why)) {
        std::fprintf(stderr, "lab: refusing to run outside the lab network: %s\n", why.c_str());
        return false;
    }
    return true;
}

LabHost::LabHost(int index)
    : index_(index),
      nsName_("qrlab-" + std::to_string(::getpid()) + "-" + std::to_string(index)),
      programLink_("qrl" + std::to_string(index)),
      programAddress_(10, 99, static_cast<std::uint8_t>(index), 1),
      hostAddress_(10, 99, static_cast<std::uint8_t>(index), 2) {
    if (index < 1 || index > 200) {
        throw std::invalid_argument("lab host index out of range");
    }
    std::string why;
    if (!inLabNamespace(&why)) {
        throw std::runtime_error("refusing to build a lab host outside the lab: " + why);
    }
    const std::string ns = nsName_;
    const std::string peer = programLink_ + "h";
    // A name left behind by an earlier process that had our pid is stale:
    // nothing of ours can hold it yet.
    try {
        runCommand("ip netns del " + ns);
    } catch (...) {
    }
    try {
        runCommand("ip netns add " + ns);
        runCommand("ip link add " + programLink_ + " type veth peer name " + peer);
        runCommand("ip link set " + peer + " netns " + ns);
        runCommand("ip netns exec " + ns + " ip link set " + peer + " name eth0");
        runCommand("ip addr add " + programAddress_.toString() + "/24 dev " + programLink_);
        runCommand("ip link set " + programLink_ + " up");
        runCommand("ip netns exec " + ns + " ip link set lo up");
        runCommand("ip netns exec " + ns + " ip addr add " + hostAddress_.toString() +
                   "/24 dev eth0");
        runCommand("ip netns exec " + ns + " ip link set eth0 up");
        runCommand("ip netns exec " + ns + " ip route add default dev eth0");
        if (index == 1) {
            runCommand("ip route add default dev " + programLink_);
        }
    } catch (...) {
        try {
            runCommand("ip netns del " + ns);
        } catch (...) {
        }
        throw;
    }
}

LabHost::~LabHost() {
    // The kernel tears a namespace down lazily; deleting our end of the pair
    // first frees the link name for the next host at once.
    try {
        runCommand("ip link del " + programLink_);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lab: %s\n", error.what());
    }
    try {
        runCommand("ip netns del " + nsName_);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lab: %s\n", error.what());
    }
}

void LabHost::addProgramAddress(Ipv4Address address) {
    runCommand("ip addr add " + address.toString() + "/32 dev " + programLink_);
}

void LabHost::removeProgramAddress(Ipv4Address address) {
    runCommand("ip addr del " + address.toString() + "/32 dev " + programLink_);
}

void LabHost::setHostLinkUp(bool up) {
    if (!up) {
        // The program's side keeps the host's hardware address, as it would
        // with a switch between them: what it sends meanwhile is lost on the
        // wire, not held back for address resolution and sent on restore.
        runCommand("ip neigh replace " + hostAddress_.toString() + " lladdr $(ip netns exec " +
                   nsName_ + " cat /sys/class/net/eth0/address) dev " + programLink_ +
                   " nud permanent");
    }
    runCommand("ip netns exec " + nsName_ + " ip link set eth0 " + (up ? "up" : "down"));
    if (up) {
        // Taking the link down dropped the route that was added by hand.
        runCommand("ip netns exec " + nsName_ + " ip route replace default dev eth0");
    }
}

int LabHost::openNamespace() const {
    const std::string path = "/run/netns/" + nsName_;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    return fd;
}

void LabHost::runInside(const std::function<void()>& body) const {
    const int fd = openNamespace();
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            if (::setns(fd, CLONE_NEWNET) != 0) {
                throw std::runtime_error("setns failed for " + nsName_);
            }
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    ::close(fd);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace qr::test
