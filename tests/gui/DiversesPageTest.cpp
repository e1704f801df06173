// The development page "Diverses" inside the main window: its place, the overrides of the device object,
// the SDO panel, raw frames, the adapter status, and the J1939, write-list and customer-test controls,
// which are usable again after a failure.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <atomic>
#include <functional>
#include <mutex>

#include "DevDiversesPage.h"
#include "GuiFixture.h"
#include "TTabEntwicklung.h"
#include "device/DeviceErrorText.h"
#include "ui_DevDiversesPage.h"

namespace {

class DiversesPageTest : public GuiFixture {
 protected:
  DevDiversesPage& Page() { return *mWindow->TabSheetDiverses; }
  Ui::DevDiversesPage& U() { return Page().ui(); }
  QString T(int id) { return ResourceHandler.getResourceString(id); }
};

// Records every frame on the simulated bus.
class Frames : public sim::SimEndpoint {
 public:
  Frames() {
    OnSim([&] { sim::Simulation::instance().bus().attach(this); });
  }
  ~Frames() override {
    OnSim([&] { sim::Simulation::instance().bus().detach(this); });
  }
  void receive(const CanMsg& msg) override {
    all.push_back(msg);
    if (onFrame) onFrame();
  }
  // The frames so far, taken under the bus's lock.
  std::vector<CanMsg> seen() const {
    return OnSim([this] { return all; });
  }
  std::vector<CanMsg> all;
  std::function<void()> onFrame;  // on the bus thread
};

TEST_F(DiversesPageTest, PlaceOverridesDlcAndConverter) {
  TMainWindowForm& w = Open();
  QTabWidget* pc = w.tabEntwicklung->ui.PageControlEntwicklung;
  QStringList captions;
  for (int i = 0; i < pc->count(); ++i) captions << pc->tabText(i);
  EXPECT_LT(captions.indexOf(QStringLiteral("Schreiber")), captions.indexOf(QStringLiteral("Diverses")));
  EXPECT_LT(captions.indexOf(QStringLiteral("Diverses")), captions.indexOf(QStringLiteral("EEPROM")));
  EXPECT_EQ(U().ComboBoxIndex->currentText(), QStringLiteral("1000"));

  U().ComboBoxDMUType->setCurrentText(QStringLiteral("5200"));
  WaitForJobs();
  EXPECT_EQ(w.mDMU->DMUType(), dt5200);
  U().ComboBoxDMUType->setCurrentText(QStringLiteral("6400/J1939"));
  WaitForJobs();
  EXPECT_EQ(w.mDMU->DMUType(), dt6400_J1939);
  U().ComboBoxDMUType->setCurrentIndex(-1);
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), QStringList{QStringLiteral("Unknown DMU Type")});
  U().SpinEditDivNID->setValue(7);
  WaitForJobs();
  EXPECT_EQ(w.mDMU->mNodeID, 7);

  U().ComboBoxDLC->setCurrentText(QStringLiteral("3"));
  const QLineEdit* bytes[] = {U().edByte0, U().edByte1, U().edByte2, U().edByte3,
                              U().edByte4, U().edByte5, U().edByte6, U().edByte7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i]->isVisibleTo(&Page()), i < 3) << i;

  U().edConvertFloatHex->setText(QStringLiteral("3F8CCCCD"));
  U().btnConvertToDez->click();
  EXPECT_EQ(U().edConvertDez->text(), QStringLiteral("1.1"));
  U().edConvertDez->setText(QStringLiteral("-2.5"));
  U().btnConvertToFloatHex->click();
  EXPECT_EQ(U().edConvertFloatHex->text(), QStringLiteral("C0200000"));
}

TEST_F(DiversesPageTest, SdoPanelRawFrameAndStatus) {
  TMainWindowForm& w = OpenBus();
  U().SpinEditDivNID->setValue(2);
  WaitForJobs();
  U().SpinEditDivNID->setValue(1);
  WaitForJobs();
  U().ComboBoxIndex->setEditText(QStringLiteral("1018"));
  U().SpinEditSubindex->setValue(1);
  U().btnSDOread->click();
  WaitForJobs();
  EXPECT_EQ(U().edDataDez->text(), QStringLiteral("741"));  // vendor 0x2E5
  EXPECT_TRUE(U().MemoDivData->toPlainText().startsWith(QStringLiteral("HEX:    000002E5\nUINT32: 741\n")));

  // Subindex 100 is 0x100: refused; the button works again.
  U().SpinEditSubindex->setValue(100);
  U().btnSDOread->click();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), QStringList{QStringLiteral("Range check error")});
  EXPECT_TRUE(U().btnSDOread->isEnabled());

  Frames frames;
  mPrompter.mShown.clear();
  U().SpinEditSubindex->setValue(1);
  U().EditDataFloat->setText(QStringLiteral("abc"));
  U().ButtonSDOWriteFloat->click();
  WaitForJobs();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown.front().text, QStringLiteral("Convert Error!"));
  EXPECT_TRUE(frames.seen().empty());

  // Raw frame: an empty hidden byte field stops the send.
  mPrompter.mShown.clear();
  U().edIdentifier->setText(QStringLiteral("123"));
  U().ComboBoxDLC->setCurrentText(QStringLiteral("3"));
  U().edByte1->setText(QStringLiteral("AB"));
  U().edByte5->clear();
  U().ButtonCANSend->click();
  WaitForJobs();
  EXPECT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_TRUE(frames.seen().empty());
  U().edByte5->setText(QStringLiteral("0"));
  U().ButtonCANSend->click();
  WaitForJobs();
  const std::vector<CanMsg> sent = frames.seen();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.front().Id, 0x123u);
  EXPECT_EQ(sent.front().Len, 3);
  EXPECT_EQ(sent.front().Data[1], 0xAB);
  // The result stands in the frame's group; the SDO result stays where it is.
  EXPECT_TRUE(U().GroupBoxCANMsg->isAncestorOf(U().LabelCANSendResult));
  const QString sdoResult = U().MemoDivData->toPlainText();
  EXPECT_TRUE(U().LabelCANSendResult->text().endsWith(QStringLiteral("ID 123h, DLC 3: ") + T(420)))
      << U().LabelCANSendResult->text().toStdString();
  OnSim([](sim::Simulation& s) { s.bus().refuseWrites(CAN_ERR_QXMTFULL, 0, 1); });
  U().ButtonCANSend->click();
  WaitForJobs();
  EXPECT_TRUE(U().LabelCANSendResult->text().endsWith(tCANopenPEAK::DecodePEAKError(CAN_ERR_QXMTFULL)))
      << U().LabelCANSendResult->text().toStdString();
  EXPECT_EQ(U().MemoDivData->toPlainText(), sdoResult);
  // A frame that is not sent leaves no old result behind; its reason is in the box.
  U().edByte5->clear();
  U().ButtonCANSend->click();
  WaitForJobs();
  EXPECT_EQ(U().LabelCANSendResult->text(), QString());
  EXPECT_EQ(mPrompter.mShown.size(), 2);

  U().ButtonCANStatus->click();
  WaitForJobs();
  EXPECT_EQ(U().PanelCANStatus->text(), QStringLiteral("OK"));
  EXPECT_EQ(w.mDMU->mNodeID, 1);
}

// Type list and node ID show the device the program talks to: after each connect, and whenever the
// page is shown after the device object changed elsewhere; following it changes nothing in the device.
TEST_F(DiversesPageTest, TypeAndNodeFollowTheConnectedDevice) {
  auto& w = OpenBus();
  const struct {
    int node;
    const char* type;
  } cases[] = {{2, "TXA0"}, {3, "M-7*"}, {1, "TXB0"}, {5, "5100"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    w.ui.SpinEditNodeID->setValue(c.node);
    w.btnNodeConnectClick();
    WaitForJobs();
    ASSERT_TRUE(w.ui.btnNodeDisconnect->isEnabled());
    EXPECT_EQ(U().SpinEditDivNID->value(), c.node);
    EXPECT_EQ(U().ComboBoxDMUType->currentText(), QLatin1String(c.type));
    w.btnNodeDisconnectClick();
  }
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('|').toStdString();

  // The hidden access sets the device object; the page shows what it set when it is shown.
  w.SetTabVisible(w.tabEntwicklung, true);
  w.LabelNodeIDMouseDown(Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
  w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
  w.show();
  QTabWidget* dev = w.tabEntwicklung->ui.PageControlEntwicklung;
  for (int i = 0; i < dev->count(); ++i)
    if (dev->tabText(i) == QLatin1String("Diverses")) dev->setCurrentIndex(i);
  WaitUntil([&] { return Page().isVisible(); }, 2000);
  WaitForJobs();
  EXPECT_EQ(U().SpinEditDivNID->value(), 1);
  EXPECT_EQ(U().ComboBoxDMUType->currentText(), QStringLiteral("TXB0"));

  // The user's own choice stands and reaches the device object.
  U().SpinEditDivNID->setValue(9);
  Page().FollowDevice();
  WaitForJobs();
  EXPECT_EQ(U().SpinEditDivNID->value(), 9);
  EXPECT_EQ(w.mDMU->mNodeID, 9);
  w.hide();
}

TEST_F(DiversesPageTest, ToolsAreUsableAgainAfterFailures) {
  tCANopenDMU& dmu = *OpenBus().mDMU;
  dmu.mTimeout = 30;
  // Every exchange of an operation runs with its control disabled: each request that reaches the bus
  // finds it so.
  std::atomic<QWidget*> running = nullptr;
  std::atomic<bool> enabledDuringExchange = false;
  Frames frames;
  OnSim([&] {
    frames.onFrame = [&] {
      QWidget* control = running.load();
      if (control && control->isEnabled()) enabledDuringExchange = true;
    };
  });
  U().SpinEditDivNID->setValue(9);  // nobody there
  WaitForJobs();
  running = U().btnJ1939SwitchToServiceMode;
  U().btnJ1939SwitchToServiceMode->click();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), QStringList{DeviceErrorText(SDO_TIMEOUT, 0, 0, 9)});
  EXPECT_TRUE(U().btnJ1939SwitchToServiceMode->isEnabled());

  mPrompter.mShown.clear();
  running = U().PanelLanterTest;
  QTest::mouseClick(U().PanelLanterTest, Qt::LeftButton);
  WaitForJobs();
  EXPECT_EQ(mPrompter.mShown.size(), 3);
  EXPECT_TRUE(U().PanelLanterTest->isEnabled());
  EXPECT_FALSE(enabledDuringExchange);
  running = nullptr;
  EXPECT_TRUE(U().MemoTest->toPlainText().endsWith(QStringLiteral("Status:  0x00")));

  mPrompter.mShown.clear();
  U().ComboBoxDMUType->setCurrentText(QStringLiteral("TXA0"));
  WaitForJobs();
  U().StringGridEEWriteMul->item(0, 0)->setText(QStringLiteral("10"));
  U().StringGridEEWriteMul->item(0, 1)->setText(QStringLiteral("5A"));
  U().ButtonEEWrMul->click();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), QStringList{T(1900)});
  EXPECT_TRUE(U().ButtonEEWrMul->isEnabled());

  // A pair that cannot be written adds its error line under the test's lines.
  U().ComboBoxDMUType->setCurrentText(QStringLiteral("TXB0"));
  WaitForJobs();
  U().ButtonEEWrMul->click();
  WaitForJobs();
  EXPECT_TRUE(U().MemoTest->toPlainText().endsWith(QStringLiteral("Status:  0x00\n") +
                                                   DeviceErrorText(SDO_TIMEOUT, 0, 0, 9)));
}

TEST_F(DiversesPageTest, WriteListCellsTakeTwoHexDigits) {
  TMainWindowForm& w = Open();
  w.SetTabVisible(w.tabEntwicklung, true);
  w.show();
  w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
  QTabWidget* pc = w.tabEntwicklung->ui.PageControlEntwicklung;
  for (int i = 0; i < pc->count(); ++i)
    if (pc->tabText(i) == QStringLiteral("Diverses")) pc->setCurrentIndex(i);
  QTableWidget* grid = U().StringGridEEWriteMul;
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Adr"));
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Dat"));
  grid->setCurrentCell(2, 1);
  grid->setFocus();
  grid->editItem(grid->item(2, 1));
  QApplication::processEvents();
  auto* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->clear();
  QTest::keyClicks(editor, QStringLiteral("x7fa"));
  EXPECT_EQ(editor->text(), QStringLiteral("7F"));
}

}  // namespace
