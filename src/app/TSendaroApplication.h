#pragma once

#include <QApplication>
#include <functional>

class IPrompter;

// The application object. Every event goes through its guard: an error that a handler does not catch
// is shown in an error box and only the failed action ends; the program goes on.
class TSendaroApplication : public QApplication {
  Q_OBJECT
 public:
  TSendaroApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Where the guard shows its messages (a message box when none is set).
  void setPrompter(IPrompter* prompter) { mPrompter = prompter; }

  // Runs one action inside the same guard; true when it ended without an error.
  static bool Guarded(IPrompter* prompter, const std::function<void()>& action);

 private:
  IPrompter* mPrompter = nullptr;
};
