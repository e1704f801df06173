#pragma once

#include <QList>
#include <cstdint>

#include "device/DMUTypes.h"

// The objects that configure a transmitter of a type: the communication objects it may answer and the
// manufacturer settings the program writes itself, the customer adjustment's offset apart. Factory data
// (calibration registers, ranges, dates, head number, memory cells) is never among them. Which of them a
// device has is found by reading: an object or sub-entry the device says it does not have is left out.
class ConfigObjects {
 public:
  enum tGroup : uint8_t { gCommunication, gMapping, gManufacturer, gAdjustment };
  enum tShape : uint8_t {
    sVariable,      // one entry (index, subindex)
    sPdoParameter,  // sub 0 (read only) gives the highest sub-entry; subs 1..6 as present
    sPdoMapping,    // sub 0 (writable) gives the number of mapped objects, subs 1..that number
    sArray,         // sub 0 (read only) gives the number of sub-entries, subs 1..that number
  };
  struct tObject {
    uint16_t index = 0;
    uint8_t subindex = 0;        // for sVariable
    uint16_t dataType = 0x0007;  // for sVariable, and for the sub-entries of sPdoMapping and sArray
    tShape shape = sVariable;
    tGroup group = gCommunication;
    const char* name = nullptr;  // the manufacturer object's name in a file (the CiA objects have theirs)
  };

  // True for the types whose configuration the program knows (the CANopen transmitters).
  static bool Supported(tDMUType pType);
  // The candidates of a type, in the order they are written (node ID and bit rate are not objects here:
  // they are written last, through the device object).
  static QList<tObject> Of(tDMUType pType);
  // The data type of sub-entry pSub of a PDO communication parameter (0x1400.., 0x1800..).
  static uint16_t PdoParameterType(uint8_t pSub);
  // The CiA 301 data size of an integer or REAL32 type in bytes (0 for other types).
  static uint8_t SizeOf(uint16_t pDataType);
};
