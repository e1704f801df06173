#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

// The program's open and save dialogs: opened at a size where the folder's files and their details are
// readable (Qt's default of about 620x410 elides the names and dates), the name column as wide as the
// longest name shown. Returns the chosen file, or an empty name when cancelled.
namespace FileDialog {

QString Ask(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title, const QString& filter,
            const QString& dir);

// The size the dialog opens at on a screen with the given available area.
QSize OpeningSize(const QSize& available);

}  // namespace FileDialog
