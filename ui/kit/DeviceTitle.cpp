#include "ui/kit/DeviceTitle.hpp"

#include "core/AppStateNotifiers.hpp"

namespace qr {

QString currentDeviceTitle(const AppStateNotifiers& notifiers) {
    const DevicePtr& device = notifiers.currentDevice.value();
    if (device == nullptr || device->name().empty()) {
        return QStringLiteral("No device connected");
    }
    return QString::fromStdString(device->name());
}

}  // namespace qr
