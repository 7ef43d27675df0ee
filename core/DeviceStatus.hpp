#pragma once

// The device's own values and status messages as the screens read them: scene
// and lamp states, panel buttons and screen codes, and the status replies the
// app state hands on (`AppStateNotifiers::lastDeviceStatus`). The protocol
// defines them; the screens take them from here, never from the protocol.
#include "device/protocol/ProtocolValues.hpp"
#include "device/protocol/RXMessages.hpp"
