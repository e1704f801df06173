#pragma once

#include <QObject>
#include <functional>

class QLineEdit;

// Applies the reference-value key filter (FilterReferenceKey) to the keys typed into a calibration
// dialog's reference field. Keys that type no character (arrows, Home, End, Delete) keep their editing
// role, and so do shortcuts (Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+Z). Taking the focus selects the whole text, so
// that typing replaces a suggested value. With an Enter action, Enter and Return run it instead of being
// dropped.
class TReferenceKeyFilter : public QObject {
  Q_OBJECT
 public:
  TReferenceKeyFilter(QLineEdit* pEdit, std::function<void()> pOnEnter = {});

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* mEdit;
  std::function<void()> mOnEnter;
};
