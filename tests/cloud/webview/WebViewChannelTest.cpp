#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "support/Wait.hpp"
#include "ui/webview/WebViewChannel.hpp"

namespace qr {
namespace {

using test::waitUntil;

// A socket pair: the channel takes one end, the test writes raw lines into
// the other.
struct ChannelPair {
    ChannelPair() {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()), 0)
            << std::strerror(errno);
        channel = std::make_unique<WebViewChannel>(ends[0]);
    }
    ~ChannelPair() {
        channel.reset();
        ::close(ends[1]);
    }
    void write(const std::string& line) const {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    std::array<int, 2> ends{-1, -1};
    std::unique_ptr<WebViewChannel> channel;
};

std::string opOf(const QJsonObject& message) {
    return message.value(QLatin1String("op")).toString().toStdString();
}

// A handler that runs the event loop (a page dialog's, or a wait of the
// engine's) lets the socket read what comes meanwhile without a fresh report
// of it; that message is still handed on once the handler has returned,
// with nothing more coming to wake the channel. Likewise a wait for one
// message finds what was read but not yet looked at.
TEST(WebViewChannel, WhatCameWhileAHandlerRanTheLoopIsHandedOnWithoutMoreComing) {
    ChannelPair pair;
    std::vector<std::string> seen;
    pair.channel->onMessage = [&](const QJsonObject& message) {
        seen.push_back(opOf(message));
        if (seen.size() == 1) {
            pair.write(R"({"op":"two"})");
            // Until the socket has taken the line in: the loop's next event
            // is its report of it.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    };
    pair.write(R"({"op":"one"})");
    EXPECT_TRUE(waitUntil([&] { return seen.size() == 2; }, 5000))
        << "seen " << seen.size() << ": " << (seen.empty() ? "" : seen.front());

    // The same within a wait for an answer, begun from inside a handler.
    std::optional<QJsonObject> answer;
    pair.channel->onMessage = [&](const QJsonObject& message) {
        seen.push_back(opOf(message));
        if (opOf(message) == "question") {
            pair.write(R"({"op":"answer","request":7})");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            answer = pair.channel->waitFor([](const QJsonObject& m) { return opOf(m) == "answer"; },
                                           5000);
        }
    };
    pair.write(R"({"op":"question"})");
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 10000));
    ASSERT_TRUE(answer.has_value()) << "the answer read meanwhile was not found";
    EXPECT_EQ(answer->value(QLatin1String("request")).toInt(), 7);
}

}  // namespace
}  // namespace qr
