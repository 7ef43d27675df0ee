#include "ui/connect/SelectedDevice.hpp"

#include "device/model/Device.hpp"

namespace qr {

SelectedDevice SelectedDevice::of(const Device& device) {
    return SelectedDevice{device.serial(), addressText(device)};
}

QString SelectedDevice::addressText(const Device& device) {
    return QString::fromStdString(device.address().toString());
}

}  // namespace qr
