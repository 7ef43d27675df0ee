#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "ui/shell/TabEntry.hpp"
#include "ui/shell/ZonePageEntry.hpp"

namespace qr {

class Scheduler;

// Makes the page of one zone when it becomes the shell's current page.
using ZonePageFactory = std::function<std::unique_ptr<QWidget>(const ZonePageEntry& entry)>;

// Everything the shell shows, handed to it when it is made: its tabs in
// order, how a zone's page is made, and the clock of its splash.
struct ShellPages {
    std::vector<TabEntry> tabs;
    // Empty: a zone page is a placeholder.
    ZonePageFactory zone{};
    // The splash's Skip delay runs on it; none is the system clock.
    Scheduler* scheduler = nullptr;
};

}  // namespace qr
