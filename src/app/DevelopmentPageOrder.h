#pragma once

#include <QString>

class QTabWidget;
class QWidget;

// Puts a page into the development page control at its place among the pages already there, whatever
// order they are created in: "Schreiber", "Diverses", "OD Scan", "EEPROM", "EEPROM 2", "LSS",
// "Bootloader". A caption not in the list goes last.
void InsertDevelopmentPage(QTabWidget* pPages, QWidget* pPage, const QString& pCaption);
