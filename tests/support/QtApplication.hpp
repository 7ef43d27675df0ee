#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace qr::test {

// Completions arrive through the main thread's event loop, which needs an
// application object for the whole run. A suite whose own main has made one
// (the lab suites) keeps that one.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() != nullptr) {
            return;
        }
        static int argc = 1;
        static char name[] = "quillon-tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};

}  // namespace qr::test
