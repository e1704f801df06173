#pragma once

#include <QString>
#include <QStringList>

// Every question and message of the core goes through this interface, so the same logic serves the
// desktop program (message boxes, file dialogs), the command line (stderr, options) and the tests
// (a scripted prompter).
class IPrompter {
 public:
  enum class Kind { Error, Information, Confirmation, Warning, Plain };
  enum Button : int {
    NoButton = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40
  };
  using Buttons = int;

  virtual ~IPrompter() = default;

  // The kind's name in machine-readable output ("error", "information", ..., "message" for plain).
  static const char* KindName(Kind kind) {
    switch (kind) {
      case Kind::Error:
        return "error";
      case Kind::Information:
        return "information";
      case Kind::Confirmation:
        return "confirmation";
      case Kind::Warning:
        return "warning";
      case Kind::Plain:
        break;
    }
    return "information";  // a plain text is a note like any other
  }

  // Shows a message with the given buttons and returns the button chosen.
  virtual Button message(Kind kind, const QString& text, Buttons buttons = Ok, const QString& title = {}) = 0;
  // Asks for a file to open or to save; the empty text means cancelled.
  virtual QString openFileName(const QString& title, const QString& filter, const QString& dir = {}) = 0;
  virtual QString saveFileName(const QString& title, const QString& filter, const QString& dir = {}) = 0;

  // Shorthands for the common boxes.
  void error(const QString& text) { message(Kind::Error, text, Ok); }
  void information(const QString& text) { message(Kind::Information, text, Ok); }
  bool confirm(const QString& text, Buttons buttons = Yes | No) {
    return message(Kind::Confirmation, text, buttons) == Yes;
  }
};
