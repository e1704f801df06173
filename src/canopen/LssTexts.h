#pragma once

// Text ids of the layer setting services (German; English 3000 more).
namespace LssTexts {
constexpr int kCanWrite = 1740;           // "Fehler bei CAN Write"
constexpr int kCanWriteVendorId = 1741;   // .. 1744: the four requests of switch mode selective
constexpr int kEditField = 1745;          // "Fehler beim Lesen der Werte aus Edit-Feld"
constexpr int kWrongAnswer = 1746;        // "Falsche Antwort aus Switch Mode Selective!"
constexpr int kTimeOut = 1747;            // "Time Out!"
constexpr int kMoreWrongAnswers = 1748;   // summary of the wrong answers not reported one by one (%1)
constexpr int kSelectiveAnswered = 1749;  // the command line's line for a confirmed switch
}  // namespace LssTexts
