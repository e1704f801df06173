#include "TQtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
QTranslator* gInstalled = nullptr;
int gLanguage = -1;
}  // namespace

bool TQtTranslation::Apply(int pLanguageId) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (pLanguageId == gLanguage) return pLanguageId != 0 || gInstalled;
  gLanguage = pLanguageId;
  if (gInstalled) {
    QCoreApplication::removeTranslator(gInstalled);
    delete gInstalled;
    gInstalled = nullptr;
  }
  if (pLanguageId != 0) return true;
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  gInstalled = translator;
  return true;
}
