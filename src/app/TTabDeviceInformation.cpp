#include "TTabDeviceInformation.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLocale>
#include <QTextDocument>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"
#include "jobs/tJobRunner.h"
#include "tDeviceFailureText.h"

namespace {
const QString kNoValue = QStringLiteral("- - - -");
// The narrowest text the digits are sized for: shorter readings keep the size of this one, so that the
// digits do not jump from one reading to the next.
const QString kSizingText = QStringLiteral("-888.888");
// The unit's and the time line's size, as shares of the digits' size.
constexpr double kUnitShare = 0.45;
constexpr double kTimeShare = 0.16;
constexpr int kMinTimePixels = 15;
constexpr int kLeastDisplayWidth = 240;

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
  // The reading and its time line stand in the middle of the display.
  auto* grid = static_cast<QGridLayout*>(ui.PanelReading->layout());
  grid->setRowStretch(0, 1);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(3, 1);
  // The display is never lower than the least digits with the time line below them.
  const int least = PixelsForDigitHeight(kMinDigitHeight);
  const QMargins m = grid->contentsMargins();
  ui.PanelReading->setMinimumHeight(QFontMetrics(ReadingFont(least)).height() +
                                    QFontMetrics(ReadingFont(TimePixels(least))).height() + m.top() +
                                    m.bottom());
  // The digits follow the display's size, not the other way round: a set least width keeps the labels'
  // sizes from holding the display (and the window) at the size they were fitted to.
  ui.PanelReading->setMinimumWidth(kLeastDisplayWidth);
  // The device information keeps its lines (found line, blank line, five values) below the reading.
  QTextEdit* info = ui.reDeviceInformation;
  info->setMinimumHeight(info->fontMetrics().lineSpacing() * 7 + 2 * info->frameWidth() +
                         2 * int(info->document()->documentMargin()) + 2);
  ui.PanelReading->installEventFilter(this);
  ShowNoValue();
}

bool TTabDeviceInformation::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui.PanelReading && event->type() == QEvent::Resize) FitReadingFont();
  return QWidget::eventFilter(watched, event);
}

void TTabDeviceInformation::FitReadingFont() {
  auto* grid = static_cast<QGridLayout*>(ui.PanelReading->layout());
  const QRect area = ui.PanelReading->contentsRect() - grid->contentsMargins();
  // Sizes at 100 pixels, scaled: the digits' line and the time line share the height; the number (no
  // narrower than kSizingText) and its unit share the width.
  constexpr double kReference = 100.0;
  const QFontMetricsF digits(ReadingFont(kReference));
  const QFontMetricsF unit(ReadingFont(kReference * kUnitShare));
  const QString text = ui.PanelPressureValue->text();
  const QString unitText =
      ui.LabelPressureUnit->text().isEmpty() ? QStringLiteral("bar") : ui.LabelPressureUnit->text();
  const double lineHeight = digits.height() * (1.0 + kTimeShare);
  const double lineWidth = std::max(digits.horizontalAdvance(text), digits.horizontalAdvance(kSizingText)) +
                           unit.horizontalAdvance(unitText);
  const double byHeight = area.height() * kReference / lineHeight;
  const double byWidth = (area.width() - grid->horizontalSpacing() - 4) * kReference / lineWidth;
  // Below the least size only for a number too long for the display's width.
  const double pixels =
      std::max(1.0, std::min(byWidth, std::max<double>(PixelsForDigitHeight(kMinDigitHeight), byHeight)));

  const QFont digitFont = ReadingFont(pixels);
  const QFont unitFont = ReadingFont(pixels * kUnitShare);
  const QFontMetrics digitMetrics(digitFont);
  ui.PanelPressureValue->setFont(digitFont);
  ui.PanelPressureValue->setFixedSize(
      std::max(digitMetrics.horizontalAdvance(text), digitMetrics.horizontalAdvance(kSizingText)),
      digitMetrics.height());
  ui.LabelPressureUnit->setFont(unitFont);
  ui.LabelPressureUnit->setFixedSize(QFontMetrics(unitFont).horizontalAdvance(unitText) + 2,
                                     digitMetrics.height());
  const QFont timeFont = ReadingFont(TimePixels(int(pixels)));
  ui.LabelLastReading->setFont(timeFont);
  ui.LabelLastReading->setFixedHeight(QFontMetrics(timeFont).height());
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
    pAfter(tDeviceFailureText::ReadingFailed(mDMU->mNodeID, r->rc, r->abortCode, r->err, mDMU->mTimeout));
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
    mPrompter->error(failure + QLatin1Char('\n') + ResourceHandler.getResourceString(536));
  });
}
