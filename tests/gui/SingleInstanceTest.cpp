// The single-instance guard and the key filter.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "KeyFilter.h"
#include "TSingleInstance.h"

// Checks two small helpers: the guard that admits one holder per name, and the event filter that
// limits typing in line edits. Both guards live in this one process, and the second reaches the
// first through a local socket.
TEST(SingleInstance, ASecondStartAsksTheFirstToRestoreAndEnds) {
  TSingleInstance first(QStringLiteral("Sendaro_CANopen_test"));
  ASSERT_TRUE(first.CheckSingleInstance());
  // The spy must listen before the second check, which triggers the signal.
  QSignalSpy restored(&first, &TSingleInstance::restoreRequested);
  TSingleInstance second(QStringLiteral("Sendaro_CANopen_test"));
  EXPECT_FALSE(second.CheckSingleInstance());
  EXPECT_TRUE(restored.wait(2000));
  // The socket can be reached by its owner only.
  const QFile::Permissions p =
      QFileInfo(TSingleInstance::ServerName(QStringLiteral("Sendaro_CANopen_test"))).permissions();
  EXPECT_FALSE(p & (QFile::ReadOther | QFile::WriteOther));
}

TEST(KeyFilterTest, FiltersLineEditsAndRefusesOtherSenders) {
  QLineEdit edit;
  KeyFilter filter(kfDigits);
  edit.installEventFilter(&filter);
  QTest::keyClicks(&edit, QStringLiteral("1a2"));
  EXPECT_EQ(edit.text(), QStringLiteral("12"));

  QPushButton button;
  QKeyEvent key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
  // Called directly, since Qt does not support exceptions passing through its event delivery.
  EXPECT_THROW(filter.eventFilter(&button, &key), eUtils);
}
