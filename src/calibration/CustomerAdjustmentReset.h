#pragma once

class tCANopenDMU;
class IPrompter;

// Makes the customer adjustment of a transmitter neutral again: input offset 0, scaling points equal
// to the measuring range. The bytes are written directly into the manufacturer memory objects, least
// significant byte first:
//   TX-A after "01.07": 20FF/118..121 offset 0; 122..125 and 126..129 the range limits in bar x 100000
//                       as unsigned 32 bit (the product rounded to the nearest whole number)
//   TX-A up to "01.07": the factory defaults are restored, the communication settings carried over
//   TX-A V1:            20FF/81 and 82 offset 0
//   TX-B family:        20FF/195..198 offset 0; 187..190 and 191..194 the range limits in bar as floats
//   M-7*:               EEPROM 60..63 offset 0; 64..67 and 68..71 the range limits in the device unit
//   other types:        nothing.
// On the old TX-A the node is reset after the restore, so that the defaults are the working values when
// the carried-over settings are written and stored (a store before it would save the old adjustment).
// Each failed transfer is reported (one message each) and the sequence goes on. A TX-A range limit whose
// scaled value does not fit 32 bits unsigned stops it with a range error before that point's bytes.
// Returns true when every transfer succeeded.
bool ResetCustomerAdjustment(tCANopenDMU& pDMU, IPrompter& pPrompter);

// ResetCustomerAdjustment, then a reset of the node, so that the neutral adjustment is the working one at
// once (the reading is the calibrated one) and a later store keeps it. False when a transfer or the reset
// failed (each reported).
bool ResetCustomerAdjustmentNow(tCANopenDMU& pDMU, IPrompter& pPrompter);
