/*
 * Serves a development page of single device operations: object reads and writes, raw CAN frames,
 * bus status, number conversions, EEPROM cells and a customer test. Device and bus operations go
 * through Busy, which posts the work as a job and then runs a completion step that updates the
 * fields. Inputs are captured at the click, and results travel between the two steps in a shared
 * object. The node ID and device type shown follow the device each time the page appears, unless
 * the user changes one of them meanwhile; mOverrides tells the two cases apart.
 */
#include "DevDiversesPage.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTime>
#include <algorithm>
#include <iterator>
#include <optional>

#include "FixedPitchFont.h"
#include "HexCellDelegate.h"
#include "TSendaroApplication.h"
#include "can/CanStatusText.h"
#include "can/SdoValueText.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "device/DMUTypes.h"
#include "device/DeviceErrorText.h"
#include "device/tCANopenDMU.h"
#include "eeprom/tCustomerTest.h"
#include "eeprom/tEepromWriteList.h"
#include "jobs/tJobRunner.h"
#include "tDeviceFailureText.h"
#include "ui_DevDiversesPage.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// The device type of each entry of ComboBoxDMUType, in the order of its items.
constexpr tDMUType kTypeOfEntry[] = {dtTXA,  dtTXB, dtUnknown,   dtNoDMU,   dtTXAV1,    dt5100,
                                     dt5200, dtM7X, dtCRV_J1939, dtCRV_CAN, dt6400_CAN, dt6400_J1939};

constexpr int kGridColumnWidth = 30;
constexpr int kGridRowHeight = 20;

}  // namespace

// The start values are set before the signals are connected, so none of them triggers a handler.
// Otherwise the index -1 of the device type box could post a job that ends in an error, before the
// user touched anything.
DevDiversesPage::DevDiversesPage(tCANopenDMU& pDMU, tCANopenPEAK& pCAN, IPrompter& pPrompter,
                                 tJobRunner& pJobs, QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::DevDiversesPage>()),
      mDMU(pDMU),
      mCAN(pCAN),
      mPrompter(pPrompter),
      mJobs(pJobs),
      mPanel(pDMU) {
  mUi->setupUi(this);
  Ui::DevDiversesPage& u = *mUi;
  u.ComboBoxIndex->setEditText(QStringLiteral("1000"));
  u.ComboBoxDMUType->setCurrentIndex(-1);
  // The index of this box is the data length itself, so entry 8 stands for a full frame of eight
  // bytes.
  u.ComboBoxDLC->setCurrentIndex(8);
  for (QLineEdit* e :
       {u.edByte0, u.edByte1, u.edByte2, u.edByte3, u.edByte4, u.edByte5, u.edByte6, u.edByte7})
    e->setMaximumWidth(32);
  u.edIdentifier->setMaximumWidth(48);
  u.ComboBoxDLC->setMaximumWidth(56);
  const QFont fixed = FixedPitchFont();
  u.MemoDivData->setFont(fixed);
  u.MemoTest->setFont(fixed);
  u.MemoDivData->setMinimumHeight(QFontMetrics(fixed).lineSpacing() * 6 + 2 * u.MemoDivData->frameWidth());

  QTableWidget* grid = u.StringGridEEWriteMul;
  grid->verticalHeader()->hide();
  for (QHeaderView* h : {grid->horizontalHeader(), grid->verticalHeader()}) {
    h->setSectionResizeMode(QHeaderView::Fixed);
    // The minimum is lowered to the smaller of both sizes, min(30, 20) = 20, so that neither the
    // column width nor the row height falls below what the headers accept.
    h->setMinimumSectionSize(std::min(kGridColumnWidth, kGridRowHeight));
  }
  grid->horizontalHeader()->setDefaultSectionSize(kGridColumnWidth);
  grid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
  grid->horizontalHeader()->setFixedHeight(kGridRowHeight);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Two columns of 30 pixels make 60; frame and vertical scroll bar are added because the
  // horizontal bar is switched off and could not reach a covered column.
  grid->setFixedWidth(2 * kGridColumnWidth + 2 * grid->frameWidth() +
                      grid->verticalScrollBar()->sizeHint().width());
  // Eight heights of 20 pixels make 160: the header row and seven rows of cells. Further rows are
  // reached by scrolling.
  grid->setFixedHeight(8 * kGridRowHeight + 2 * grid->frameWidth());
  // A view doesn't take ownership of its delegate, nor a widget of its event filter; both are
  // freed through their parent, the grid.
  grid->setItemDelegate(new HexCellDelegate(grid));
  grid->installEventFilter(new HexCellKeyFilter(grid));
  // Every cell of the two columns gets an item at once, because a table returns null for a cell
  // without one and ButtonEEWrMulClick reads the text of each cell without a check.
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < 2; ++c) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignCenter);
      grid->setItem(r, c, item);
    }
  // The panel is not a button and has no clicked signal; eventFilter turns a mouse release on it
  // into a click.
  u.PanelLanterTest->installEventFilter(this);
  u.PanelLanterTest->setCursor(Qt::PointingHandCursor);

  connect(u.btnSDOread, &QPushButton::clicked, this, [this] { btnSDOreadClick(); });
  connect(u.btnSDOwriteDez, &QPushButton::clicked, this, [this] { btnSDOwriteDezClick(); });
  connect(u.ButtonSDOWriteFloat, &QPushButton::clicked, this, [this] { ButtonSDOWriteFloatClick(); });
  connect(u.btnConvertToDez, &QPushButton::clicked, this, [this] { btnConvertToDezClick(); });
  connect(u.btnConvertToFloatHex, &QPushButton::clicked, this, [this] { btnConvertToFloatHexClick(); });
  connect(u.ComboBoxDMUType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxDMUTypeChange(); });
  connect(u.SpinEditDivNID, &QSpinBox::valueChanged, this, [this] { SpinEditDivNIDChange(); });
  connect(u.ComboBoxDLC, &QComboBox::currentIndexChanged, this, [this] { ComboBoxDLCChange(); });
  connect(u.ButtonCANSend, &QPushButton::clicked, this, [this] { ButtonCANSendClick(); });
  connect(u.ButtonCANStatus, &QPushButton::clicked, this, [this] { ButtonCANStatusClick(); });
  connect(u.btnJ1939SwitchToServiceMode, &QPushButton::clicked, this,
          [this] { btnJ1939SwitchToServiceModeClick(); });
  connect(u.ButtonEEWrMul, &QPushButton::clicked, this, [this] { ButtonEEWrMulClick(); });
}

DevDiversesPage::~DevDiversesPage() = default;

// The release of the left button on the panel counts as the click and is consumed by returning
// true. Other events go on to the base class.
bool DevDiversesPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mUi->PanelLanterTest && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    PanelLanterTestClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void DevDiversesPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FollowDevice();
}

// Reads node ID and type inside a job and shows them afterwards. The count of overrides is
// captured when the job is posted: if it was 3 then and the user has since picked another type, it
// is 4 and the values read are dropped, so they can't replace the newer choice on the page.
void DevDiversesPage::FollowDevice() {
  struct Device {
    uint8_t node = 0;
    tDMUType type = dtNoDMU;
  };
  auto d = std::make_shared<Device>();
  // The device object belongs to the running job: it is read after it.
  mJobs.postTick(
      QStringLiteral("diverses-follow"), this,
      [this, d] {
        d->node = mDMU.mNodeID;
        d->type = mDMU.DMUType();
      },
      [this, d, overrides = mOverrides] {
        if (overrides != mOverrides) return;
        // Without the blockers, setting the two controls would call their change handlers, which
        // would count as overrides by the user and write the values just read back to the device
        // object.
        const QSignalBlocker blockNode(mUi->SpinEditDivNID);
        const QSignalBlocker blockType(mUi->ComboBoxDMUType);
        mUi->SpinEditDivNID->setValue(d->node);
        // The position in kTypeOfEntry is the index of the item: dtTXB selects entry 1. A type
        // that is not in the table clears the selection.
        const auto* entry = std::find(std::begin(kTypeOfEntry), std::end(kTypeOfEntry), d->type);
        mUi->ComboBoxDMUType->setCurrentIndex(
            entry == std::end(kTypeOfEntry) ? -1 : int(entry - std::begin(kTypeOfEntry)));
      });
}

// For actions that need no job, such as the number conversions: they run at once, and errors go to
// this page's prompter.
void DevDiversesPage::Guarded(const std::function<void()>& pAction) {
  TSendaroApplication::Guarded(&mPrompter, pAction);
}

// Disables pControl until the completion step has run, so that the same operation isn't started
// twice from it; null means that nothing is locked. The control is held by a QPointer, which turns
// null if the widget is destroyed before the job ends.
void DevDiversesPage::Busy(QWidget* pControl, std::function<void()> pWork, std::function<void()> pDone) {
  if (pControl) pControl->setEnabled(false);
  QPointer<QWidget> control(pControl);
  mJobs.post(this, std::move(pWork), [control, done = std::move(pDone)] {
    if (done) done();
    if (control) control->setEnabled(true);
  });
}

// The text as the spin box displays it, without prefix or suffix; turning it into a number is left
// to mPanel.
QString DevDiversesPage::SubindexText() const {
  return mUi->SpinEditSubindex->cleanText();
}

void DevDiversesPage::ShowValue(uint32_t pValue) {
  mUi->edDataDez->setText(QString::number(pValue));
  mUi->MemoDivData->setPlainText(SdoValueLines(pValue).join(QLatin1Char('\n')));
}

// Reads the node ID from the device object, which belongs to the running job, so call it from the
// work step and not from the completion step.
void DevDiversesPage::ShowSdoFailure(const tSdoOutcome& pOutcome) {
  // An abort by its code and its name, so that it can be looked up.
  if (pOutcome.result == SDO_ABORT)
    mPrompter.information(T(170) + tDeviceFailureText::Abort(pOutcome.data));
  else
    ShowDeviceError(mPrompter, pOutcome.result, pOutcome.data, pOutcome.canErr, mDMU.mNodeID);
}

void DevDiversesPage::btnSDOreadClick() {
  // The fields show the object just read or nothing: never the value of the object read before.
  mUi->edDataDez->clear();
  mUi->MemoDivData->clear();
  // Both steps share this outcome: the job fills it and reports a failure itself, the completion
  // step shows the value only if the read succeeded. After a failure the fields stay empty.
  auto o = std::make_shared<tSdoOutcome>();
  Busy(
      mUi->btnSDOread,
      [this, o, index = mUi->ComboBoxIndex->currentText(), sub = SubindexText()] {
        *o = mPanel.Read(index, sub);
        if (!o->ok()) ShowSdoFailure(*o);
      },
      [this, o] {
        if (o->ok()) ShowValue(o->data);
      });
}

// Index, subindex and value are taken at the click, so edits made while the job runs don't change
// what is written. On success the field is replaced by the outcome's data as formatted by Hex8; on
// failure the entry stays for another try.
void DevDiversesPage::btnSDOwriteDezClick() {
  auto o = std::make_shared<tSdoOutcome>();
  Busy(
      mUi->btnSDOwriteDez,
      [this, o, index = mUi->ComboBoxIndex->currentText(), sub = SubindexText(),
       value = mUi->edDataDez->text()] {
        *o = mPanel.WriteDecimal(index, sub, value);
        if (!o->ok()) ShowSdoFailure(*o);
      },
      [this, o] {
        if (o->ok()) mUi->edDataDez->setText(tDiversesPanel::Hex8(o->data));
      });
}

void DevDiversesPage::ButtonSDOWriteFloatClick() {
  // The extra optional separates three cases: no outcome at all gives the message 1601, an outcome
  // that is not ok goes to ShowSdoFailure, and an ok one is shown in the field. The completion
  // step must therefore test for an outcome before it looks into it.
  auto o = std::make_shared<std::optional<tSdoOutcome>>();
  Busy(
      mUi->ButtonSDOWriteFloat,
      [this, o, index = mUi->ComboBoxIndex->currentText(), sub = SubindexText(),
       value = mUi->EditDataFloat->text()] {
        *o = mPanel.WriteFloat(index, sub, value);
        if (!*o)
          mPrompter.message(IPrompter::Kind::Plain, T(1601));
        else if (!(*o)->ok())
          ShowSdoFailure(**o);
      },
      [this, o] {
        if (*o && (*o)->ok()) mUi->EditDataFloat->setText(tDiversesPanel::Hex8((*o)->data));
      });
}

// The target field is set only after the conversion has returned, so a text that raises an error
// leaves the earlier result standing.
void DevDiversesPage::btnConvertToDezClick() {
  Guarded([this] {
    mUi->edConvertDez->setText(tDiversesPanel::FloatHexToDecimal(mUi->edConvertFloatHex->text()));
  });
}

void DevDiversesPage::btnConvertToFloatHexClick() {
  Guarded([this] {
    mUi->edConvertFloatHex->setText(tDiversesPanel::DecimalToFloatHex(mUi->edConvertDez->text()));
  });
}

void DevDiversesPage::ComboBoxDMUTypeChange() {
  // The device object belongs to the running job: the override waits for it.
  const int i = mUi->ComboBoxDMUType->currentIndex();
  // Counted before the job is posted, so that a FollowDevice still under way sees the change and
  // drops its result.
  ++mOverrides;
  Busy(nullptr, [this, i] {
    // The table has twelve entries, so 0..11 are valid; entry 7, for example, sets dtM7X. A
    // cleared selection gives -1 and must be caught before it is used as an index.
    if (i < 0 || i >= int(std::size(kTypeOfEntry))) throw eSendaro(T(1801));
    mDMU.setDMUType(kTypeOfEntry[i]);
  });
}

// The value is read here and carried into the job as a byte. Nothing is locked meanwhile, so the
// spin box can be moved on; each step counts as an override and posts its own job.
void DevDiversesPage::SpinEditDivNIDChange() {
  ++mOverrides;
  Busy(nullptr, [this, node = uint8_t(mUi->SpinEditDivNID->value())] { mDMU.mNodeID = node; });
}

// Shows as many byte fields as the frame has data: length 3 leaves bytes 0 to 2 visible, and 0 or
// no selection hides all eight. Hidden fields keep their text.
void DevDiversesPage::ComboBoxDLCChange() {
  Ui::DevDiversesPage& u = *mUi;
  const int dlc = u.ComboBoxDLC->currentIndex();
  QWidget* const bytes[] = {u.edByte0, u.edByte1, u.edByte2, u.edByte3,
                            u.edByte4, u.edByte5, u.edByte6, u.edByte7};
  QWidget* const labels[] = {u.LabelByte0, u.LabelByte1, u.LabelByte2, u.LabelByte3,
                             u.LabelByte4, u.LabelByte5, u.LabelByte6, u.LabelByte7};
  for (int i = 0; i < 8; ++i) {
    bytes[i]->setVisible(i < dlc);
    labels[i]->setVisible(i < dlc);
  }
}

void DevDiversesPage::ButtonCANSendClick() {
  Ui::DevDiversesPage& u = *mUi;
  // All eight texts are passed on, hidden ones included; the length given along with them tells
  // how many belong to the frame.
  const QStringList bytes = {u.edByte0->text(), u.edByte1->text(), u.edByte2->text(), u.edByte3->text(),
                             u.edByte4->text(), u.edByte5->text(), u.edByte6->text(), u.edByte7->text()};
  // Stays empty when no frame was sent, which a plain number could not express, since 0 is itself
  // a result.
  auto rc = std::make_shared<std::optional<uint32_t>>();
  const QString id = u.edIdentifier->text();
  const int dlc = u.ComboBoxDLC->currentIndex();
  // The result stands under the frame's fields, stamped so that two equal results can be told apart;
  // a frame that was not sent (bad field) says why in an error box and clears the old result.
  u.LabelCANSendResult->clear();
  Busy(
      u.ButtonCANSend, [this, rc, bytes, id, dlc] { *rc = mPanel.SendRawFrame(id, dlc, bytes); },
      [this, rc, id, dlc] {
        if (!*rc) return;
        QLabel* result = mUi->LabelCANSendResult;
        // The four texts go into one arg call, which replaces the places in a single pass; with
        // chained calls, a per cent sign followed by a digit in the typed identifier would be
        // taken for a place.
        result->setText(T(2530).arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                                    id.trimmed().toUpper(), QString::number(dlc),
                                    tCANopenPEAK::DecodePEAKError(**rc)));
        // The style is set for both results, so that the red of an earlier error is taken away
        // again by a result of 0.
        result->setStyleSheet(**rc == 0 ? QString() : QStringLiteral("color: #c00000;"));
      });
}

// The status comes from the CAN object directly, not through mPanel. The panel's text is changed
// only if the job delivered a status, so the last one remains otherwise.
void DevDiversesPage::ButtonCANStatusClick() {
  auto status = std::make_shared<std::optional<uint32_t>>();
  Busy(
      mUi->ButtonCANStatus, [this, status] { *status = mCAN.Status(); },
      [this, status] {
        if (*status) mUi->PanelCANStatus->setText(CanStatusText(**status));
      });
}

// Follows the same path as an object read: a failure is reported from within the job, and a
// success shows the returned data in the value fields.
void DevDiversesPage::btnJ1939SwitchToServiceModeClick() {
  auto o = std::make_shared<tSdoOutcome>();
  Busy(
      mUi->btnJ1939SwitchToServiceMode,
      [this, o] {
        *o = mPanel.SwitchJ1939ToServiceMode();
        if (!o->ok()) ShowSdoFailure(*o);
      },
      [this, o] {
        if (o->ok()) ShowValue(o->data);
      });
}

void DevDiversesPage::ButtonEEWrMulClick() {
  QTableWidget* grid = mUi->StringGridEEWriteMul;
  // The grid is copied before the job starts, since the job must not read widgets.
  QList<tEepromWriteRow> rows;
  for (int r = 0; r < grid->rowCount(); ++r)
    rows.append({grid->item(r, 0)->text(), grid->item(r, 1)->text()});
  // Only rows with both address and data count. With three full rows and one holding just an
  // address the count is 3, though all rows are handed to Write.
  qsizetype cells = 0;
  for (const tEepromWriteRow& row : rows)
    if (!row.adr.isEmpty() && !row.dat.isEmpty()) ++cells;
  if (cells == 0) {
    // Nothing to write is said, not passed over in silence.
    mUi->MemoTest->appendPlainText(T(650));
    return;
  }
  auto lines = std::make_shared<QStringList>();
  // Set inside the job, because the device type is read from the device object. The closing line
  // with the count needs both a device of the TX-B family and a write that returned no lines of
  // its own.
  auto written = std::make_shared<bool>(false);
  Busy(
      mUi->ButtonEEWrMul,
      [this, rows, lines, written] {
        *written = IsTXBFamily(mDMU.DMUType());
        *lines = tEepromWriteList(mDMU, mPrompter).Write(rows);
      },
      [this, lines, written, cells] {
        for (const QString& line : *lines) mUi->MemoTest->appendPlainText(line);
        if (*written && lines->isEmpty()) mUi->MemoTest->appendPlainText(T(651).arg(cells));
      });
}

// Each run starts with an empty memo and its lines replace the content, whereas the EEPROM write
// appends to the same memo. Without a result the memo stays empty.
void DevDiversesPage::PanelLanterTestClick() {
  mUi->MemoTest->clear();
  auto lines = std::make_shared<std::optional<QStringList>>();
  Busy(
      mUi->PanelLanterTest, [this, lines] { *lines = tCustomerTest(mDMU, mPrompter).Run(); },
      [this, lines] {
        if (*lines) mUi->MemoTest->setPlainText((*lines)->join(QLatin1Char('\n')));
      });
}
