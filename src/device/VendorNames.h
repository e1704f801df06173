#pragma once

#include <QString>
#include <cstdint>

// The name of a supported vendor's CANopen vendor ID; empty for any other ID.
QString VendorNameOfId(uint32_t pVendorId);
