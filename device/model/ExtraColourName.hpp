#pragma once

#include <string>
#include <vector>

#include "device/model/DeviceType.hpp"

namespace qr {

// The label of one extra colour of a device: "Extra Color " and its number,
// counted from 1.
class ExtraColourName {
public:
    explicit ExtraColourName(int number) : number_(number) {}

    int number() const { return number_; }
    std::string text() const { return "Extra Color " + std::to_string(number_); }

    // The extra colours of a device of this type; the count is the number of
    // extra colours of every one of its scenes. Built once, shared read-only.
    static const std::vector<ExtraColourName>& forType(DeviceType type);

    friend bool operator==(const ExtraColourName&, const ExtraColourName&) = default;

private:
    int number_;
};

}  // namespace qr
