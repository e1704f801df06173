/*
 * Shows a 256-byte EEPROM image as an editable grid and moves it between device, file and screen.
 * mImage holds the data and the grid is a view of it: user edits go from the cell into the image,
 * while editor operations change the image and the grid is redrawn from it. mUpdatingGrid tells
 * the two directions apart. Read and write run through mEditor as jobs between SetBusy(true) and
 * SetBusy(false); widgets are touched only by queued calls and by the completion step.
 */
#include "DevEepromPage.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableWidgetItem>
#include <algorithm>

#include "HexCellDelegate.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "device/tCANopenDMU.h"
#include "jobs/tJobRunner.h"
#include "ui_DevEepromPage.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// The smallest cell of the grid; a larger font makes it larger.
constexpr int kColumnWidth = 22;
constexpr int kRowHeight = 18;

// The widest text a cell can hold: two of the widest digit, or the "##" of a cell not read.
QString WidestCellText(const QFontMetrics& pMetrics) {
  // Starts from '#', so a digit takes over only if it is strictly wider: with '#' at 9 pixels and
  // 'D' at 10 the result is "DD", with all digits at 9 it stays "##".
  QChar widest = QLatin1Char('#');
  for (QChar c : QStringLiteral("0123456789ABCDEF"))
    if (pMetrics.horizontalAdvance(c) > pMetrics.horizontalAdvance(widest)) widest = c;
  return QString(2, widest);
}

}  // namespace

// mEditor is handed mPrompter, mImage and mStruktur, so these must stay declared before it in the
// class: members are built in declaration order, whatever the order of this list.
DevEepromPage::DevEepromPage(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs,
                             std::function<void(const QString&)> pMonitorLine, QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::DevEepromPage>()),
      mDMU(pDMU),
      mPrompter(pPrompter),
      mJobs(pJobs),
      mMonitorLine(std::move(pMonitorLine)),
      mEditor(pDMU, mPrompter, mImage, mStruktur) {
  mUi->setupUi(this);
  Ui::DevEepromPage& u = *mUi;
  QTableWidget* grid = u.StringGridEEPROM;
  QStringList columns, rows;
  // The labels combine to the cell number in hex: row "2x" and column "xA" meet at cell 0x2A,
  // which is 2 * 16 + 10 = 42.
  for (int i = 0; i < 16; ++i) {
    const QString digit = QString::number(i, 16).toUpper();
    columns << QStringLiteral("x") + digit;
    rows << digit + QStringLiteral("x");
  }
  grid->setHorizontalHeaderLabels(columns);
  grid->setVerticalHeaderLabels(rows);
  QFont small = grid->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  grid->setFont(small);
  grid->horizontalHeader()->setFont(small);
  grid->verticalHeader()->setFont(small);
  // Measures the grid and header fonts, so it has to follow the setFont calls above.
  SizeGrid(columns, rows);
  u.MemoEEText->setMinimumWidth(120);
  u.MemoEEText->setTabStopDistance(QFontMetricsF(u.MemoEEText->font()).horizontalAdvance(QLatin1Char('0')) *
                                   4);
  for (QPushButton* b :
       {u.btnEERead, u.btnEEWrite, u.btnLoadValues, u.btnSaveValues, u.btnFillFF, u.btnCalcCS})
    b->setMaximumWidth(72);
  auto* delegate = new HexCellDelegate(grid);
  grid->setItemDelegate(delegate);
  grid->installEventFilter(new HexCellKeyFilter(grid));
  // Each cell gets its item here, before the first ImageToGrid: that method and the listing lines
  // use grid->item() and rely on it being there.
  for (int n = 0; n < tEepromImage::kCells; ++n) {
    auto* item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignCenter);
    grid->setItem(n / 16, n % 16, item);
  }
  ImageToGrid();

  connect(u.btnEERead, &QPushButton::clicked, this, [this] { btnEEReadClick(); });
  connect(u.btnEEWrite, &QPushButton::clicked, this, [this] { btnEEWriteClick(); });
  connect(u.btnLoadValues, &QPushButton::clicked, this, [this] { btnLoadValuesClick(); });
  connect(u.btnSaveValues, &QPushButton::clicked, this, [this] { btnSaveValuesClick(); });
  connect(u.btnFillFF, &QPushButton::clicked, this, [this] { btnFillFFClick(); });
  connect(u.btnCalcCS, &QPushButton::clicked, this, [this] { btnCalcCSClick(); });
  connect(u.ComboBoxKunde, &QComboBox::currentIndexChanged, this, [this] { ComboBoxKundeChange(); });
  connect(grid, &QTableWidget::currentCellChanged, this,
          [this](int row, int column) { StringGridEEPROMSelectCell(row, column); });
  // itemChanged also fires when the page itself sets a text or a background. The flag lets only
  // user edits through to the image.
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!mUpdatingGrid) mImage.SetCell(item->row() * 16 + item->column(), item->text());
  });
}

DevEepromPage::~DevEepromPage() = default;

// Takes the largest of the text widths and the fixed minimum for the columns, then freezes the
// whole grid at the resulting size. With 22-pixel columns, a 26-pixel row header and 18-pixel rows
// it becomes 22 * 16 + 26 = 378 wide and 18 * 17 + 2 = 308 high, plus the frame on both sides.
void DevEepromPage::SizeGrid(const QStringList& pColumns, const QStringList& pRows) {
  QTableWidget* grid = mUi->StringGridEEPROM;
  QStyle* style = grid->style();
  // An item view draws a cell's text inside the focus frame's margin (plus one pixel) on either side,
  // and the grid line takes one pixel: a column so wide never elides its text.
  const QFontMetrics cellMetrics(grid->font());
  const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  int column = cellMetrics.horizontalAdvance(WidestCellText(cellMetrics)) + 2 * textMargin + 1;
  const QFontMetrics headerMetrics(grid->horizontalHeader()->font());
  const int headerMargin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid->horizontalHeader());
  int rowHeader = 0;
  for (const QString& text : pColumns)
    column = std::max(column, headerMetrics.horizontalAdvance(text) + headerMargin);
  for (const QString& text : pRows)
    rowHeader = std::max(rowHeader, headerMetrics.horizontalAdvance(text) + headerMargin);
  column = std::max(column, kColumnWidth);
  // The row header is at least as wide as a column, with 4 pixels on top.
  rowHeader = std::max({rowHeader, column, kColumnWidth}) + 4;
  const int row = std::max({kRowHeight, cellMetrics.height() + 2, headerMetrics.height() + 2});
  QHeaderView* top = grid->horizontalHeader();
  QHeaderView* left = grid->verticalHeader();
  top->setSectionResizeMode(QHeaderView::Fixed);
  left->setSectionResizeMode(QHeaderView::Fixed);
  top->setMinimumSectionSize(column);
  top->setDefaultSectionSize(column);
  left->setMinimumSectionSize(row);
  left->setDefaultSectionSize(row);
  left->setFixedWidth(rowHeader);
  top->setFixedHeight(row + 2);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // 17 rows are 16 data rows and the header, whose extra 2 pixels are added separately. With the
  // scroll bars off, a smaller size would cut cells off.
  grid->setFixedSize(column * 16 + rowHeader + 2 * grid->frameWidth(), row * 17 + 2 + 2 * grid->frameWidth());
}

QColor DevEepromPage::HighlightColor() {
  return QColor(0xFF, 0xFF, 0x80);
}

// The values are cell numbers, row in the high hex digit and column in the low one. Any other
// index, including the -1 of an empty selection, gives an empty list and so no highlight.
QList<int> DevEepromPage::CustomerCells(int pCustomer) {
  if (pCustomer == 1) return {0x1E, 0x2A, 0x2D, 0x2E, 0x81, 0x9E, 0xA0, 0xA2};
  if (pCustomer == 2) return {0x01, 0x1E, 0x82, 0x8A};
  return {};
}

// Redraws texts and highlight from the image. The flag must be set for the whole loop, because
// both setText and setBackground raise itemChanged, which would otherwise write back into the
// image.
void DevEepromPage::ImageToGrid() {
  mUpdatingGrid = true;
  QTableWidget* grid = mUi->StringGridEEPROM;
  const QList<int> highlighted = CustomerCells(mUi->ComboBoxKunde->currentIndex());
  for (int n = 0; n < tEepromImage::kCells; ++n) {
    QTableWidgetItem* item = grid->item(n / 16, n % 16);
    if (item->text() != mImage.Cell(n)) item->setText(mImage.Cell(n));
    // An empty brush takes the highlight of a previously chosen customer away again.
    item->setBackground(highlighted.contains(n) ? QBrush(HighlightColor()) : QBrush());
  }
  mUpdatingGrid = false;
}

// pRows is one more than the number of rows left visible: 17 shows all 16, 9 shows rows 0 to 7 and
// hides 8 to 15. Hiding changes neither the items nor the image.
void DevEepromPage::ShowRows(int pRows) {
  for (int r = 0; r < 16; ++r) mUi->StringGridEEPROM->setRowHidden(r, r >= pRows - 1);
}

bool DevEepromPage::ISE() const {
  return mUi->RadioButtonISE->isChecked();
}

// The grid itself stays enabled, so cells can still be selected during a pass; only its edit
// triggers are removed, which keeps user edits out of the image the pass is working on.
void DevEepromPage::SetBusy(bool pBusy) {
  Ui::DevEepromPage& u = *mUi;
  for (QWidget* w :
       std::initializer_list<QWidget*>{u.btnEERead, u.btnEEWrite, u.btnLoadValues, u.btnSaveValues,
                                       u.btnFillFF, u.btnCalcCS, u.RadioButtonAWE, u.RadioButtonISE})
    w->setEnabled(!pBusy);
  u.StringGridEEPROM->setEditTriggers(pBusy ? QAbstractItemView::NoEditTriggers
                                            : QAbstractItemView::DoubleClicked |
                                                  QAbstractItemView::EditKeyPressed |
                                                  QAbstractItemView::AnyKeyPressed);
}

void DevEepromPage::ShowStatus(const QString& pText) {
  mUi->LabelEEStatus->setText(pText);
}

// Returns true only if pAction ran to its end; false means the error has been shown and the caller
// should give up. Exceptions other than eSendaro pass through.
bool DevEepromPage::Guarded(const std::function<void()>& pAction) {
  try {
    pAction();
    return true;
  } catch (const eSendaro& e) {
    mPrompter.error(e.message());
    return false;
  }
}

tEepromEditorOutput DevEepromPage::Output(QPushButton* pButton) {
  tEepromEditorOutput out;
  out.monitorLine = mMonitorLine;
  out.listingLine = [this](const QString& line) {
    // The first two characters of a listing line are taken as the cell number in hex: "2A" gives
    // 42, so the cell at row 2, column 10 is updated.
    const int n = line.left(2).toInt(nullptr, 16);
    // The cell's text as the pass left it, taken on the job's thread that changes the image.
    QMetaObject::invokeMethod(this, [this, line, n, cell = mImage.Cell(n)] {
      mUi->MemoEEText->appendPlainText(line);
      mUpdatingGrid = true;
      mUi->StringGridEEPROM->item(n / 16, n % 16)->setText(cell);
      mUpdatingGrid = false;
    });
  };
  // Progress replaces the button's caption, which is why the end of each pass must set "Read" or
  // "Write" again.
  out.progress = [pButton](const QString& text) {
    QMetaObject::invokeMethod(pButton, [pButton, text] { pButton->setText(text); });
  };
  return out;
}

void DevEepromPage::btnEEReadClick() {
  if (mJobs.busy()) return;
  QPushButton* button = mUi->btnEERead;
  SetBusy(true);
  ShowStatus(QString());
  mUi->MemoEEText->clear();
  mUi->MemoEEText->hide();
  // Read once on the GUI thread and captured by value, so the job needs no access to the radio
  // button.
  const bool ise = ISE();
  // Used by both the early exit and the completion step, so the page is enabled and the memo
  // visible again whichever way the read ends. It redraws from the image even after an error,
  // showing the cells as the pass left them.
  auto finish = [this, button] {
    ImageToGrid();
    mUi->MemoEEText->show();
    button->setText(QStringLiteral("Read"));
    SetBusy(false);
  };
  // The profile is looked up before the job is posted: if that fails, no read is started.
  if (!Guarded([&] { ShowRows(tEepromEditor::ProfileFor(mDMU.DMUType(), ise).rows); })) {
    finish();
    return;
  }
  struct Result {
    bool ok = false;
    tEepromPassResult pass;
  };
  // Held by shared pointer because both closures run after this method has returned. ok stays
  // false after an error, and the status then stays empty.
  auto r = std::make_shared<Result>();
  mJobs.post(
      this,
      [this, r, ise, out = Output(button)] {
        try {
          r->pass = mEditor.Read(ise, out);
          r->ok = true;
        } catch (const eSendaro& e) {
          mPrompter.error(e.message());
        }
      },
      [this, r, finish] {
        finish();
        if (r->ok) {
          // Good cells come first, then the total: 256 cells with 3 failed give 253 and 256, and
          // the failure text with 3 is appended. Without failures that text is left out.
          QString status = T(1814).arg(r->pass.cells - r->pass.failed).arg(r->pass.cells);
          if (r->pass.failed) status += T(1816).arg(r->pass.failed);
          ShowStatus(status);
        }
      });
}

// Asks before anything on the page changes, so an answer other than Yes leaves it as it was.
// Afterwards it follows the same course as the read, but keeps the error text and the last
// progress number to report where a write stopped.
void DevEepromPage::btnEEWriteClick() {
  if (mJobs.busy()) return;
  // Every cell of the device is overwritten: ask first, No being the default.
  if (mPrompter.message(IPrompter::Kind::Warning, T(655).arg(mDMU.mNodeID), IPrompter::Yes | IPrompter::No) !=
      IPrompter::Yes)
    return;
  QPushButton* button = mUi->btnEEWrite;
  SetBusy(true);
  ShowStatus(QString());
  const bool ise = ISE();
  struct Result {
    tEepromPassResult pass;
    QString stopped;
    int current = 0;
  };
  auto r = std::make_shared<Result>();
  try {
    ShowRows(tEepromEditor::ProfileFor(mDMU.DMUType(), ise).rows);
  } catch (const eSendaro& e) {
    mPrompter.error(e.message());
    button->setText(QStringLiteral("Write"));
    SetBusy(false);
    return;
  }
  tEepromEditorOutput out = Output(button);
  // Wraps the page's progress output to remember the decimal number before the slash: "42/256"
  // stores 42. Text without a leading number stores 0.
  out.progress = [r, progress = out.progress](const QString& text) {
    progress(text);
    r->current = text.section(QLatin1Char('/'), 0, 0).toInt();
  };
  mJobs.post(
      this,
      [this, r, ise, out] {
        try {
          r->pass = mEditor.Write(ise, out);
        } catch (const eSendaro& e) {
          r->stopped = e.message();
          mPrompter.error(e.message());
        }
      },
      [this, r, button] {
        button->setText(QStringLiteral("Write"));
        SetBusy(false);
        if (!r->stopped.isEmpty()) {
          // With no number above 0 recorded there is no position to name, so the status stays
          // empty as cleared at the start.
          if (r->current > 0)
            ShowStatus(T(1822).arg(tEepromImage::HexByte(uint32_t(r->current)), r->stopped));
          return;
        }
        QString status = T(1815).arg(r->pass.cells - r->pass.failed).arg(r->pass.cells);
        if (r->pass.failed) status += T(1816).arg(r->pass.failed);
        ShowStatus(status);
      });
}

void DevEepromPage::btnLoadValuesClick() {
  // On false the grid and the status line stay untouched; on success the grid must be redrawn,
  // since the editor changes the image and not the widgets.
  if (mEditor.Load()) {
    ImageToGrid();
    ShowStatus(T(1818).arg(mEditor.LastFile()));
  }
}

void DevEepromPage::btnSaveValuesClick() {
  if (mEditor.Save()) ShowStatus(T(1817).arg(mEditor.LastFile()));
}

void DevEepromPage::btnFillFFClick() {
  mEditor.FillFF();
  ImageToGrid();
  ShowStatus(T(1824));
}

void DevEepromPage::btnCalcCSClick() {
  if (mEditor.CalcCS()) {
    ImageToGrid();
    ShowStatus(T(1823));
  }
}

void DevEepromPage::StringGridEEPROMSelectCell(int pRow, int pColumn) {
  // A row or column of -1 means the grid has no current cell. The descriptions apply to the TX-A
  // family only, so other types add nothing to the memo.
  if (mUpdatingGrid || pRow < 0 || pColumn < 0 || !IsTXAFamily(mDMU.DMUType())) return;
  const QString text = mStruktur.DescribeEepromEntry(pRow * 16 + pColumn);
  if (!text.isEmpty())
    mUi->MemoEEText->appendPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Redrawing is enough: the texts already match the image, so in effect only the backgrounds
// change.
void DevEepromPage::ComboBoxKundeChange() {
  ImageToGrid();
}
