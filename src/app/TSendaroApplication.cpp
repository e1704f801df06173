/*
 * Runs event handlers and single actions inside one set of catch blocks that turn an exception
 * into an error message. notify() sends each event through Guarded() with the prompter set at that
 * moment.
 */
#include "TSendaroApplication.h"

#include <QMessageBox>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "common/tAppUtils.h"

namespace {

void showError(IPrompter* prompter, const QString& text) {
  if (prompter)
    prompter->error(text);
  else
    QMessageBox::critical(QApplication::activeWindow(), tAppUtils::ApplicationTitle(), text);
}

}  // namespace

TSendaroApplication::TSendaroApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TSendaroApplication::Guarded(IPrompter* prompter, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const eSendaro& e) {
    showError(prompter, e.message());
  } catch (const std::exception& e) {
    // what() holds plain bytes, read here in the system's local encoding.
    showError(prompter, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    showError(prompter, ResourceHandler.getResourceString(1032));
  }
  return false;
}

bool TSendaroApplication::notify(QObject* receiver, QEvent* event) {
  // Stays false when the handler throws, because the assignment inside the guard is then not
  // reached.
  bool handled = false;
  Guarded(mPrompter, [&] { handled = QApplication::notify(receiver, event); });
  return handled;
}
