/*
 * Keeps at most one translator installed for Qt's own texts and swaps it when the language
 * changes. The translator and the last requested language are shared by both methods without a
 * lock.
 */
#include "TQtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "common/tInstallLayout.h"

namespace {
QTranslator* gInstalled = nullptr;
int gLanguage = -1;
}  // namespace

bool TQtTranslation::Apply(int pLanguageId) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // A repeated request does no work. After a failed German load it returns false again without a
  // new search, until another language has been asked for in between.
  if (pLanguageId == gLanguage) return pLanguageId != 0 || gInstalled;
  gLanguage = pLanguageId;
  if (gInstalled) {
    QCoreApplication::removeTranslator(gInstalled);
    delete gInstalled;
    gInstalled = nullptr;
  }
  if (pLanguageId != 0) return true;
  QStringList folders = tInstallLayout::DataFolders(QStringLiteral("translations"));
  folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(app);
  bool loaded = false;
  for (const QString& folder : folders) {
    if ((loaded = translator->load(QStringLiteral("qtbase_de"), folder))) break;
  }
  if (!loaded) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  gInstalled = translator;
  return true;
}

QString TQtTranslation::LoadedFile() {
  return gInstalled ? gInstalled->filePath() : QString();
}
