#include "FileDialog.h"

#include <QFileSystemModel>
#include <QGuiApplication>
#include <QScreen>
#include <QTreeView>

namespace FileDialog {

QSize OpeningSize(const QSize& available) {
  // Room for the name, size, type and date columns; never larger than most of the screen.
  const QSize wanted(960, 600);
  return wanted.boundedTo(QSize(available.width() * 9 / 10, available.height() * 9 / 10));
}

QString Ask(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title, const QString& filter,
            const QString& dir) {
  QFileDialog dialog(parent, title, dir, filter);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setViewMode(QFileDialog::Detail);
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) dialog.resize(OpeningSize(screen->availableGeometry().size()));
  // The name column follows the folder's contents each time a folder is listed; the others keep theirs.
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (view && model) {
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
      view->resizeColumnToContents(0);
      const int half = view->viewport()->width() / 2;
      if (view->columnWidth(0) > half) view->setColumnWidth(0, half);
    });
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace FileDialog
