#include "TTabDeviceInformation.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLocale>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"
#include "jobs/tJobRunner.h"

namespace {
const QString kNoValue = QStringLiteral("- - - -");
// The narrowest text the digits are sized for: shorter readings keep the size of this one, so that the
// digits do not jump from one reading to the next.
const QString kSizingText = QStringLiteral("-888.888");
// The unit's and the time line's size, as shares of the digits' size.
constexpr double kUnitShare = 0.45;
constexpr double kTimeShare = 0.22;
constexpr int kMinTimePixels = 15;

QFont ReadingFont(double pPixels) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(std::max(1, int(pPixels)));
  return font;
}

// The pixel size whose digits are pHeight pixels high.
int PixelsForDigitHeight(int pHeight) {
  constexpr double kReference = 100.0;
  const double digits =
      QFontMetricsF(ReadingFont(kReference)).tightBoundingRect(QStringLiteral("0123456789")).height();
  return int(std::ceil(pHeight * kReference / std::max(1.0, digits)));
}

int TimePixels(int pDigitPixels) {
  return std::max(kMinTimePixels, int(pDigitPixels * kTimeShare));
}
}  // namespace

TTabDeviceInformation::TTabDeviceInformation(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
  // The display is never lower than the least digits with the time line below them.
  const int least = PixelsForDigitHeight(kMinDigitHeight);
  const QMargins m = ui.PanelReading->layout()->contentsMargins();
  ui.PanelReading->setMinimumHeight(QFontMetrics(ReadingFont(least)).height() +
                                    QFontMetrics(ReadingFont(TimePixels(least))).height() + m.top() +
                                    m.bottom());
  ui.PanelReading->installEventFilter(this);
  ShowNoValue();
}

bool TTabDeviceInformation::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui.PanelReading && event->type() == QEvent::Resize) FitReadingFont();
  return QWidget::eventFilter(watched, event);
}

void TTabDeviceInformation::FitReadingFont() {
  const QRect area = ui.PanelReading->contentsRect() - ui.PanelReading->layout()->contentsMargins();
  const int least = PixelsForDigitHeight(kMinDigitHeight);
  // By height: the digits' line and the time line share the display.
  const double lineShare = QFontMetricsF(ReadingFont(100)).height() / 100.0;
  double pixels = std::max<double>(least, area.height() / (lineShare * (1.0 + kTimeShare)));
  // By width: the unit's column first, the digits take the rest.
  QString widestUnit;
  for (int i = 0; i < ui.ComboBoxUnitPressureValue->count(); ++i)
    if (ui.ComboBoxUnitPressureValue->itemText(i).size() > widestUnit.size())
      widestUnit = ui.ComboBoxUnitPressureValue->itemText(i);
  const QFont unitFont = ReadingFont(pixels * kUnitShare);
  const int unitWidth = QFontMetrics(unitFont).horizontalAdvance(widestUnit + QLatin1Char(' '));
  const int spacing = static_cast<QGridLayout*>(ui.PanelReading->layout())->horizontalSpacing();
  const int digitsWidth = area.width() - unitWidth - spacing;
  const QString text = ui.PanelPressureValue->text();
  const QFontMetricsF reference(ReadingFont(100));
  const double textWidth =
      std::max(reference.horizontalAdvance(text), reference.horizontalAdvance(kSizingText)) / 100.0;
  if (digitsWidth > 0 && textWidth > 0) pixels = std::min(pixels, digitsWidth / textWidth);

  ui.PanelPressureValue->setFont(ReadingFont(pixels));
  ui.LabelPressureUnit->setFont(ReadingFont(pixels * kUnitShare));
  ui.LabelPressureUnit->setFixedWidth(unitWidth);
  ui.LabelLastReading->setFont(ReadingFont(TimePixels(int(pixels))));
}

void TTabDeviceInformation::ShowNoValue() {
  ui.PanelPressureValue->setText(kNoValue);
  ui.LabelPressureUnit->clear();
  ui.LabelLastReading->clear();
  FitReadingFont();
}

void TTabDeviceInformation::ShowReading(double pBar) {
  ui.PanelPressureValue->setText(PressureText(pBar));
  ui.LabelPressureUnit->setText(UnitText());
  ui.LabelLastReading->setText(
      ResourceHandler.getResourceString(2500).arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
  FitReadingFont();
}

QString TTabDeviceInformation::UnitText() const {
  const int selected = ui.ComboBoxUnitPressureValue->currentIndex();
  if (selected >= 0) return ui.ComboBoxUnitPressureValue->itemText(selected);
  const uint8_t unit = mDMU->PhysicalUnitIndex();
  if (!mDMU->PhysicalUnitIsPressure() && unit < kForceUnits.size())
    return QString::fromUtf8(kForceUnits[unit].name);
  return unit < kPressureUnits.size() ? QString::fromUtf8(kPressureUnits[unit].name) : QString();
}

void TTabDeviceInformation::Setup(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs,
                                  QTimer& pTimerCyclicPressureValue) {
  mDMU = &pDMU;
  mJobs = &pJobs;
  mPrompter = &pPrompter;
  mTimer = &pTimerCyclicPressureValue;
  connect(ui.btnReadPressureValue, &QPushButton::clicked, this,
          &TTabDeviceInformation::btnReadPressureValueClick);
  connect(ui.ComboBoxUnitPressureValue, &QComboBox::activated, this,
          &TTabDeviceInformation::ComboBoxUnitPressureValueChange);
  connect(mTimer, &QTimer::timeout, this, &TTabDeviceInformation::TimerCyclicPressureValueTimer);
}

QString TTabDeviceInformation::PressureText(double pBar) const {
  // A device that measures a force or a mass selects no pressure unit: its values show in its own unit.
  const int selected = ui.ComboBoxUnitPressureValue->currentIndex();
  const uint8_t unit = uint8_t(selected >= 0 ? selected : mDMU->PhysicalUnitIndex());
  return DeviceInfo::FixedText(tCANopenDMU::ConvertBarToUnit(unit, pBar), mDMU->GetDisplayDigits(unit),
                               QLocale::system());
}

void TTabDeviceInformation::ReadAndShow(const std::function<void(const QString&)>& pAfter) {
  struct Reading {
    uint8_t rc = 0;
    double value = 0.0;
    uint32_t err = 0;
    uint32_t abortCode = 0;
  };
  auto r = std::make_shared<Reading>();
  auto work = [this, r] {
    r->rc = mDMU->GetPressureValueInBar(r->value, r->err);
    if (r->rc == SDO_OK) mDMU->setPressureValueInBar(r->value);
    r->abortCode = mDMU->LastAnswerData();
  };
  auto done = [this, r, pAfter] {
    if (r->rc == SDO_DRIVER_ERROR && r->err == CAN_ERR_CANCELLED) {
      pAfter({});
      return;
    }
    if (r->rc == SDO_OK) {
      ShowReading(r->value);
      pAfter({});
      return;
    }
    // The value slot of a failed read holds no pressure (after an abort it holds the abort code).
    ShowNoValue();
    if (r->rc == SDO_ABORT)
      pAfter(tCANopenPEAK::DecodeSDOAbortCode(r->abortCode));
    else if (r->rc == SDO_DRIVER_ERROR)
      pAfter(tCANopenPEAK::DecodePEAKError(r->err));
    else
      pAfter(QStringLiteral("Timeout"));
  };
  // A tick waits behind a running job instead of being skipped; it is queued once at most.
  if (mTimer->isActive() && ui.CheckBoxCyclicPressureValue->isChecked())
    mJobs->postTick(QStringLiteral("pressure"), this, work, done);
  else
    mJobs->post(this, work, done);
}

void TTabDeviceInformation::btnReadPressureValueClick() {
  ui.btnReadPressureValue->setEnabled(false);
  ReadAndShow([this](const QString& failure) {
    if (!failure.isEmpty()) mPrompter->error(failure);
    ui.btnReadPressureValue->setEnabled(!ui.CheckBoxCyclicPressureValue->isChecked());
  });
}

void TTabDeviceInformation::ComboBoxUnitPressureValueChange() {
  ShowNoValue();
}

void TTabDeviceInformation::TimerCyclicPressureValueTimer() {
  ReadAndShow([this](const QString& failure) {
    if (failure.isEmpty() || !mTimer->isActive()) return;
    // Cyclic reading ends before the message shows, so that no tick runs while the box is open.
    mTimer->stop();
    ui.btnReadPressureValue->setEnabled(true);
    ui.CheckBoxCyclicPressureValue->setChecked(false);
    ShowNoValue();
    mPrompter->error(failure);
  });
}
