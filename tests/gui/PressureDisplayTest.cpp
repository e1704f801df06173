// The pressure display of the first tab: single read on each type family, unit change, the three
// failure messages, cyclic reading and the events that stop it; the reading's size, unit and time.
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include "GuiFixture.h"
#include "TTabCalibration.h"
#include "TTabDeviceInformation.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {

class PressureDisplayTest : public GuiFixture {
 protected:
  sim::SimCanOpenNode* Node(int id) { return sim::Simulation::instance().node(uint8_t(id)); }
  sim::SimTransmitter* Transmitter(int id) { return dynamic_cast<sim::SimTransmitter*>(Node(id)); }
  QString Panel() { return mWindow->tabDeviceInformation->ui.PanelPressureValue->text(); }
  QString Unit() { return mWindow->tabDeviceInformation->ui.LabelPressureUnit->text(); }
  QString Time() { return mWindow->tabDeviceInformation->ui.LabelLastReading->text(); }
  static QString Fixed(double value, int digits) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', digits);
  }
};

const QString kNoValue = QStringLiteral("- - - -");

TEST_F(PressureDisplayTest, ReadOnEachTypeFamilyInTheDeviceUnitAndAnother) {
  const struct {
    int node;
    double bar;
  } cases[] = {{1, 2.5}, {2, 7.25}, {3, 12.5}, {4, 3.0}, {5, 1.5}, {6, 20.0}};
  auto& w = OpenBus();
  auto& di = w.tabDeviceInformation->ui;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    w.ui.SpinEditNodeID->setValue(c.node);
    w.btnNodeConnectClick();
    WaitForJobs();
    ASSERT_TRUE(w.ui.btnNodeDisconnect->isEnabled());
    mPrompter.mShown.clear();
    OnSim([&] { Transmitter(c.node)->setAppliedPressureBar(c.bar); });
    w.tabDeviceInformation->btnReadPressureValueClick();
    WaitForJobs();
    EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('|').toStdString();
    EXPECT_NEAR(w.mDMU->PressureValueInBar(), c.bar, 1e-3);
    const int unit = di.ComboBoxUnitPressureValue->currentIndex();
    ASSERT_GE(unit, 0);
    EXPECT_EQ(Panel(), Fixed(tCANopenDMU::ConvertBarToUnit(uint8_t(unit), w.mDMU->PressureValueInBar()),
                             w.mDMU->GetDisplayDigits(uint8_t(unit))));
    EXPECT_TRUE(di.btnReadPressureValue->isEnabled());

    // Another unit: the display empties until the next reading, which uses the new unit.
    di.ComboBoxUnitPressureValue->setCurrentIndex(0);  // Pa
    w.tabDeviceInformation->ComboBoxUnitPressureValueChange();
    EXPECT_EQ(Panel(), kNoValue);
    w.tabDeviceInformation->btnReadPressureValueClick();
    WaitForJobs();
    EXPECT_EQ(Panel(), Fixed(w.mDMU->PressureValueInBar() * 100000.0, w.mDMU->GetDisplayDigits(0)));
    w.btnNodeDisconnectClick();
  }
}

TEST_F(PressureDisplayTest, DisplayDigitsFollowUnitAndRange) {
  auto& w = OpenBus(QStringLiteral("sim:1=TXB,range=0..10,unit=bar"));
  w.ui.SpinEditNodeID->setValue(1);
  w.btnNodeConnectClick();
  WaitForJobs();
  OnSim([&] { Transmitter(1)->setAppliedPressureBar(1.234); });
  w.tabDeviceInformation->btnReadPressureValueClick();
  WaitForJobs();
  EXPECT_EQ(Panel(), Fixed(1.234, 3)) << "a ten-thousandth of 10 bar is 0.001";
  w.tabDeviceInformation->ui.ComboBoxUnitPressureValue->setCurrentIndex(0);
  w.tabDeviceInformation->btnReadPressureValueClick();
  WaitForJobs();
  EXPECT_EQ(Panel(), Fixed(123400, 0)) << "in Pa no decimals";
}

TEST_F(PressureDisplayTest, FailuresShowTheirTextAndNoStaleNumber) {
  auto& w = Connected(1);
  w.mDMU->mTimeout = 30;
  OnSim([&] { Transmitter(1)->setAppliedPressureBar(4.0); });
  w.tabDeviceInformation->btnReadPressureValueClick();
  WaitForJobs();
  ASSERT_NE(Panel(), kNoValue);
  const double before = w.mDMU->PressureValueInBar();

  const struct {
    const char* what;
    std::function<void()> fault;
    QString text;
  } cases[] = {
      {"abort", [&] { Node(1)->faults().abortCode = 0x06020000; },
       tCANopenPEAK::DecodeSDOAbortCode(0x06020000)},
      {"driver", [] { sim::Simulation::instance().bus().refuseWrites(CAN_ERR_QXMTFULL, 0, 1); },
       tCANopenPEAK::DecodePEAKError(CAN_ERR_QXMTFULL)},
      {"timeout", [&] { Node(1)->faults().silent = true; }, QStringLiteral("30 ms")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OnSim([&] { Node(1)->faults() = {}; });
    w.tabDeviceInformation->btnReadPressureValueClick();
    WaitForJobs();
    ASSERT_NE(Panel(), kNoValue);
    mPrompter.mShown.clear();
    OnSim(c.fault);
    w.tabDeviceInformation->btnReadPressureValueClick();
    WaitForJobs();
    EXPECT_EQ(Panel(), kNoValue);
    ASSERT_EQ(mPrompter.mShown.size(), 1);
    EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
    // The message names the node and the cause (the abort, the driver's text, the time waited).
    EXPECT_TRUE(mPrompter.mShown[0].text.contains(c.text)) << mPrompter.mShown[0].text.toStdString();
    EXPECT_TRUE(mPrompter.mShown[0].text.contains(QRegularExpression(QStringLiteral("\\b1\\b"))))
        << mPrompter.mShown[0].text.toStdString();
    EXPECT_DOUBLE_EQ(w.mDMU->PressureValueInBar(), before) << "a failure keeps no number as the pressure";
    EXPECT_TRUE(w.tabDeviceInformation->ui.btnReadPressureValue->isEnabled());
  }
}

TEST_F(PressureDisplayTest, CyclicReadingAndItsStopRules) {
  auto& w = Connected(1);
  auto& di = w.tabDeviceInformation->ui;
  auto start = [&] {
    di.CheckBoxCyclicPressureValue->setChecked(true);
    ASSERT_TRUE(w.TimerCyclicPressureValue.isActive());
    EXPECT_EQ(w.TimerCyclicPressureValue.interval(), 500);
    EXPECT_FALSE(di.btnReadPressureValue->isEnabled());
  };
  auto expectStopped = [&] {
    EXPECT_FALSE(w.TimerCyclicPressureValue.isActive());
    EXPECT_FALSE(di.CheckBoxCyclicPressureValue->isChecked());
    EXPECT_TRUE(di.btnReadPressureValue->isEnabled());
  };

  start();
  OnSim([&] { Transmitter(1)->setAppliedPressureBar(1.0); });
  w.tabDeviceInformation->TimerCyclicPressureValueTimer();
  WaitForJobs();
  EXPECT_EQ(Panel(), Fixed(1.0, 3));
  OnSim([&] { Transmitter(1)->setAppliedPressureBar(2.0); });
  w.tabDeviceInformation->TimerCyclicPressureValueTimer();
  WaitForJobs();
  EXPECT_EQ(Panel(), Fixed(2.0, 3));
  // A unit change empties the display until the next tick.
  di.ComboBoxUnitPressureValue->setCurrentIndex(6);  // psi
  w.tabDeviceInformation->ComboBoxUnitPressureValueChange();
  EXPECT_EQ(Panel(), kNoValue);
  EXPECT_TRUE(w.TimerCyclicPressureValue.isActive());
  w.tabDeviceInformation->TimerCyclicPressureValueTimer();
  WaitForJobs();
  EXPECT_EQ(Panel(), Fixed(2.0 * 14.50377, w.mDMU->GetDisplayDigits(6)));

  // Another tab stops it; coming back does not restart it.
  w.ui.PageControl->setCurrentWidget(w.tabCalibration);
  expectStopped();
  w.ui.PageControl->setCurrentWidget(w.tabDeviceInformation);
  expectStopped();

  // Every state change stops it: disconnect, and CAN Close.
  start();
  w.btnNodeDisconnectClick();
  expectStopped();
  w.btnNodeConnectClick();
  WaitForJobs();
  start();
  w.btnCAN_CloseClick();
  WaitForJobs();
  expectStopped();
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('|').toStdString();
}

TEST_F(PressureDisplayTest, NodeUnpluggedDuringCyclicReading) {
  auto& w = Connected(1);
  w.mDMU->mTimeout = 30;
  auto& di = w.tabDeviceInformation->ui;
  di.CheckBoxCyclicPressureValue->setChecked(true);
  w.tabDeviceInformation->TimerCyclicPressureValueTimer();
  WaitForJobs();
  ASSERT_NE(Panel(), kNoValue);
  OnSim([&] { Node(1)->faults().silent = true; });
  w.tabDeviceInformation->TimerCyclicPressureValueTimer();
  WaitForJobs();
  ASSERT_EQ(mPrompter.texts().size(), 1);
  EXPECT_TRUE(mPrompter.texts()[0].contains(QStringLiteral("30 ms"))) << mPrompter.texts()[0].toStdString();
  EXPECT_TRUE(mPrompter.texts()[0].endsWith(ResourceHandler.getResourceString(536)));
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
  EXPECT_EQ(Panel(), kNoValue);
  EXPECT_FALSE(w.TimerCyclicPressureValue.isActive());
  EXPECT_FALSE(di.CheckBoxCyclicPressureValue->isChecked());
  EXPECT_TRUE(di.btnReadPressureValue->isEnabled());
}

// A tick that comes while another job has the bus waits behind it (once, however many ticks come) and
// shows what it read itself.
TEST_F(PressureDisplayTest, TicksDuringAJobAreQueuedOnceNotSkipped) {
  auto& w = Connected(1);
  w.mDMU->mTimeout = 3000;  // far beyond the slow answers, however busy the machine
  OnSim([&] {
    Node(1)->faults().lateMs = 80;
    Transmitter(1)->setAppliedPressureBar(5.0);
  });
  w.tabDeviceInformation->btnReadPressureValueClick();  // the slow job
  w.tabDeviceInformation->ui.CheckBoxCyclicPressureValue->setChecked(true);
  for (int i = 0; i < 3; ++i) w.tabDeviceInformation->TimerCyclicPressureValueTimer();
  ASSERT_TRUE(WaitUntil([&] { return !w.jobs().active(); }));
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('|').toStdString();
  EXPECT_EQ(Panel(), Fixed(5.0, 3));
  EXPECT_TRUE(w.TimerCyclicPressureValue.isActive());
}

// Readable from two metres: the digits are the tab's largest element at every window size, at least
// 48 pixels high, and fit their display; unit and time follow each reading.
TEST_F(PressureDisplayTest, TheReadingIsLargeAndCarriesItsUnitAndTime) {
  auto& w = Connected(1);
  auto& di = w.tabDeviceInformation->ui;
  w.ShowStartWindow();
  // "last reading hh:mm:ss"
  auto isTime = [](const QString& line) {
    const QString prefix = ResourceHandler.getResourceString(2500).arg(QString());
    return line.startsWith(prefix) &&
           QTime::fromString(line.mid(prefix.size()), QStringLiteral("HH:mm:ss")).isValid();
  };
  const QSize sizes[] = {{730, 500}, {1366, 768}, {1920, 1080}};
  int previous = 0;
  for (const QSize& size : sizes) {
    SCOPED_TRACE(size.width());
    w.resize(size);
    WaitUntil([&] { return w.tabDeviceInformation->width() > 0 && w.size() == size; }, 2000);
    OnSim([&] { Transmitter(1)->setAppliedPressureBar(-0.875); });
    w.tabDeviceInformation->btnReadPressureValueClick();
    WaitForJobs();
    QCoreApplication::processEvents();
    const QFontMetrics digits(di.PanelPressureValue->font());
    const int height = digits.tightBoundingRect(QStringLiteral("0123456789")).height();
    EXPECT_GE(height, TTabDeviceInformation::kMinDigitHeight);
    EXPECT_GE(height, previous) << "a larger window shows larger digits";
    previous = height;
    EXPECT_LE(digits.horizontalAdvance(Panel()), di.PanelPressureValue->width()) << "the number fits";
    EXPECT_GE(di.PanelPressureValue->height(), digits.height());
    const QSize reading = di.PanelReading->size(), info = di.reDeviceInformation->size();
    EXPECT_GT(reading.width() * reading.height(), info.width() * info.height());
    EXPECT_GT(reading.height(), info.height());
    EXPECT_EQ(Unit(), di.ComboBoxUnitPressureValue->currentText());
    EXPECT_TRUE(isTime(Time())) << Time().toStdString();
    EXPECT_LE(digits.horizontalAdvance(Panel()) + di.LabelPressureUnit->width(), di.PanelReading->width())
        << "the unit stands beside the number";
  }

  // Another unit: no number, no unit, no time until the next reading, which has them in the new unit.
  di.ComboBoxUnitPressureValue->setCurrentIndex(0);  // Pa
  w.tabDeviceInformation->ComboBoxUnitPressureValueChange();
  EXPECT_EQ(Unit(), QString());
  EXPECT_EQ(Time(), QString());
  w.tabDeviceInformation->btnReadPressureValueClick();
  WaitForJobs();
  EXPECT_EQ(Unit(), QStringLiteral("Pa"));
  EXPECT_TRUE(isTime(Time())) << Time().toStdString();

  // A failure and a new connection leave none of the last reading behind.
  w.mDMU->mTimeout = 30;
  OnSim([&] { Node(1)->faults().silent = true; });
  w.tabDeviceInformation->btnReadPressureValueClick();
  WaitForJobs();
  EXPECT_EQ(Panel(), kNoValue);
  EXPECT_EQ(Unit(), QString());
  EXPECT_EQ(Time(), QString());
  OnSim([&] { Node(1)->faults() = {}; });
  // The request given up keeps its object's place for a while (its late answer must not be taken): the
  // next reading waits for it within a time-out longer than that.
  w.mDMU->mTimeout = 3000;
  w.tabDeviceInformation->btnReadPressureValueClick();
  WaitForJobs();
  ASSERT_FALSE(Time().isEmpty());
  w.btnNodeDisconnectClick();
  w.btnNodeConnectClick();
  WaitForJobs();
  EXPECT_EQ(Panel(), kNoValue);
  EXPECT_EQ(Unit(), QString());
  EXPECT_EQ(Time(), QString());
  w.hide();
}

}  // namespace
