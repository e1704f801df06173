#pragma once

#include <cstdint>

class tCANopenDMU;
class IPrompter;

// The customer's input offset and autozero, shared by the "Adjustment" tab and the command line.
// Every change ends with the question whether to store it (text 151, Yes / Cancel), a store on Yes and
// an NMT reset in every case, so that an unstored change is discarded by the transmitter.
namespace InputOffset {

enum class tOutcome { Failed, Stored, Discarded };

// The offset in the pressure unit pUnit; false after showing text 145.
bool Read(tCANopenDMU& pDMU, IPrompter& pPrompter, uint8_t pUnit, double& pValue);
// Whether an offset pValue (in unit pUnit) may be written: one beyond the measuring span is refused
// (an error), one beyond 10 % of the span is asked about first (Yes / No).
bool Acceptable(tCANopenDMU& pDMU, IPrompter& pPrompter, double pValue, uint8_t pUnit);
// Writes pValue (in unit pUnit) as the new offset: access code (text 120 on failure), the write
// (text 153), then the store question and the reset.
tOutcome Write(tCANopenDMU& pDMU, IPrompter& pPrompter, double pValue, uint8_t pUnit);
// Takes the applied pressure as the range start: information 150 with OK / Cancel first (anything but
// OK writes nothing), access code, autozero (text 152), then the store question and the reset.
tOutcome Autozero(tCANopenDMU& pDMU, IPrompter& pPrompter);
// The store question (151), the store on Yes (124 on failure) and the reset in every case (125).
tOutcome StoreQuestionAndReset(tCANopenDMU& pDMU, IPrompter& pPrompter);

}  // namespace InputOffset
