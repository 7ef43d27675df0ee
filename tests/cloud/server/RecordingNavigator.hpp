#pragma once

#include <vector>

#include "core/AppNavigator.hpp"

namespace qr::test {

// The navigator as the cloud account sees it: what it was asked to show and
// how many pages it was asked to close.
class RecordingNavigator : public AppNavigator {
public:
    std::vector<MessageDialogContent> dialogs;
    int pops = 0;

    void showMessageDialog(const MessageDialogContent& content) override {
        dialogs.push_back(content);
    }
    void maybePop() override { ++pops; }
};

}  // namespace qr::test
