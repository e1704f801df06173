/*
 * Maps the two supported CANopen vendor IDs to names through one conditional expression.
 */
#include "device/VendorNames.h"

#include "device/DMUTypes.h"

QString VendorNameOfId(uint32_t pVendorId) {
  return pVendorId == kVendorIdORNA    ? VendorName(vORNA)
         : pVendorId == kVendorIdVelto ? VendorName(vVelto)
                                       : QString();
}
