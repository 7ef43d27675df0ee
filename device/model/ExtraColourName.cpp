#include "device/model/ExtraColourName.hpp"

namespace qr {
namespace {

std::vector<ExtraColourName> numbered(int count) {
    std::vector<ExtraColourName> out;
    for (int number = 1; number <= count; ++number) {
        out.emplace_back(number);
    }
    return out;
}

}  // namespace

const std::vector<ExtraColourName>& ExtraColourName::forType(DeviceType type) {
    static const std::vector<ExtraColourName> eight = numbered(8);
    static const std::vector<ExtraColourName> three = numbered(3);
    static const std::vector<ExtraColourName> none;
    switch (type) {
        case DeviceType::mero1A:
            return eight;
        case DeviceType::talvo11A:
        case DeviceType::talvo11B:
        case DeviceType::talvo11D:
        case DeviceType::mero2A:
            return three;
        default:
            return none;
    }
}

}  // namespace qr
