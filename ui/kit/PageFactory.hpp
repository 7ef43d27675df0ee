#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace qr {

// Makes a page when it is about to be shown; whoever shows it owns it.
using PageFactory = std::function<std::unique_ptr<QWidget>()>;

}  // namespace qr
