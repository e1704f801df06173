// The bus trace in candump log format: line format, interface names, and what an exchange leaves in
// the file (every frame that passed the adapter, in time order).
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "SimBusFixture.h"
#include "can/BusTrace.h"

namespace {

// Bytes not listed keep the value a new CanMsg gives them, which the expected lines below take to
// be zero. The list is not checked against len, so it must fit the data array.
CanMsg Frame(uint32_t id, uint8_t type, uint8_t len, std::initializer_list<uint8_t> data = {}) {
  CanMsg m;
  m.Id = id;
  m.MsgType = type;
  m.Len = len;
  int i = 0;
  for (uint8_t b : data) m.Data[i++] = b;
  return m;
}

// The newline that ends the last line makes split return one empty string more, which is dropped.
// If the file does not open, the failure is recorded but the function goes on and returns an empty
// list, so callers check the size before they index the lines.
QStringList TraceLines(const QString& file) {
  QFile f(file);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// "(seconds.micro) iface frame T|R" -> frame and direction, with the time stamp in microseconds.
struct Parsed {
  // Stays at -1 with empty strings when a line does not match the format, so the comparisons in
  // the tests fail on a malformed line.
  qint64 us = -1;
  QString iface, frame, direction;
};
// Demands exactly six digits after the point, which allows seconds and fraction to be joined as
// whole numbers: 1436509052.249713 becomes 1436509052 * 1000000 + 249713 = 1436509052249713. No
// floating point is involved, so no microsecond is lost.
Parsed Parse(const QString& line) {
  static const QRegularExpression re(QStringLiteral("^\\((\\d+)\\.(\\d{6})\\) (\\S+) (\\S+) ([TR])$"));
  const auto m = re.match(line);
  if (!m.hasMatch()) return {};
  return {m.captured(1).toLongLong() * 1000000 + m.captured(2).toLongLong(), m.captured(3), m.captured(4),
          m.captured(5)};
}

}  // namespace

TEST(BusTraceFormat, CandumpLines) {
  const ICanFrameTap::time_point when{std::chrono::microseconds(1436509052249713LL)};
  // Has a fraction of 7 microseconds, which must be padded to .000007; without the zeros it would
  // read as .7 seconds.
  const ICanFrameTap::time_point early{std::chrono::microseconds(1000000000000007LL)};
  // A standard ID takes three hex digits and an extended one eight, chosen by the type and not by
  // the value: extended 0x5 is written 00000005. A remote frame has R in place of data, followed
  // by its length unless that is 0. A data frame of length 0 ends at the #.
  const struct {
    CanMsg msg;
    ICanFrameTap::time_point when;
    bool transmitted;
    const char* line;
  } cases[] = {
      {Frame(0x605, 0, 8, {0x40, 0x18, 0x10, 0x01}), when, true,
       "(1436509052.249713) can0 605#4018100100000000 T"},
      {Frame(0x00A, 0, 2, {0xAB, 0xcd}), when, false, "(1436509052.249713) can0 00A#ABCD R"},
      {Frame(0x080, 0, 0), early, false, "(1000000000.000007) can0 080# R"},
      {Frame(0x123, MSGTYPE_RTR, 0), when, true, "(1436509052.249713) can0 123#R T"},
      {Frame(0x123, MSGTYPE_RTR, 4), when, false, "(1436509052.249713) can0 123#R4 R"},
      {Frame(0x10000004, MSGTYPE_EXTENDED, 1, {0x1D}), when, true, "(1436509052.249713) can0 10000004#1D T"},
      {Frame(0x5, MSGTYPE_EXTENDED, 0), when, false, "(1436509052.249713) can0 00000005# R"},
      {Frame(0x1FFFFFFF, MSGTYPE_EXTENDED | MSGTYPE_RTR, 8), when, true,
       "(1436509052.249713) can0 1FFFFFFF#R8 T"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BusTrace::CandumpLine(c.msg, "can0", c.when, c.transmitted).toStdString(), c.line);
}

TEST(BusTraceFormat, InterfaceNameOfTheChannel) {
  // The name is what follows the last slash if there is one, otherwise what follows the colon. For
  // sim the options behind the colon are left out. A space becomes an underscore because the
  // fields of a trace line are separated by spaces, and an empty channel falls back to can0.
  const struct {
    const char* channel;
    const char* name;
  } cases[] = {
      {"socketcan:can0", "can0"},
      {"peakcan:usb0", "usb0"},
      {"virtualcan:tcp://127.0.0.1:35468/can1", "can1"},
      {"sim", "sim"},
      {"sim:1=TXB;2=TXA", "sim"},
      {"socketcan:my can", "my_can"},
      {"", "can0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BusTrace::InterfaceName(QString::fromUtf8(c.channel)).toStdString(), c.name) << c.channel;
}

TEST(BusTraceFile, AFileThatCannotBeCreatedIsReported) {
  BusTrace trace;
  PcanDriver driver;
  EXPECT_FALSE(trace.start(QStringLiteral("/nonexistent-folder/trace.log"), QStringLiteral("can0"), driver));
  EXPECT_FALSE(trace.recording());
  // A failed start must leave a text behind, since its return value does not say what went wrong.
  EXPECT_FALSE(trace.errorText().isEmpty());
  // A name taken by something other than a regular file is left alone.
  EXPECT_FALSE(trace.start(QStringLiteral("/dev/null"), QStringLiteral("can0"), driver));
  EXPECT_FALSE(trace.recording());
}

TEST(BusTraceFile, WrittenOutAsItGoesWithBoundedMemory) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.log"));
  BusTrace trace;
  PcanDriver driver;
  ASSERT_TRUE(trace.start(file, QStringLiteral("can0"), driver));
  const CanMsg m = Frame(0x181, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8});
  // Far more than the buffer holds: the file grows while recording, not only at the stop (under its
  // ".part" name until the recording ends whole).
  const int frames = 3 * BusTrace::cBufferLimit / 40;
  // One line here is 48 bytes with its newline, so 3 * limit / 40 frames make about 3.6 times the
  // limit. Even with one full buffer still in memory, about 2.6 limits must be in the file, which
  // is why the check can ask for 2.
  for (int i = 0; i < frames; ++i) trace.frame(m, false, std::chrono::system_clock::now());
  EXPECT_GE(QFileInfo(BusTrace::PartFileName(file)).size(), 2 * BusTrace::cBufferLimit);
  EXPECT_TRUE(trace.stop());
  EXPECT_FALSE(QFileInfo::exists(BusTrace::PartFileName(file)));
  // The exact count shows that no line was lost or doubled where the buffer was written out, and
  // that the recording now stands under its final name.
  const QStringList lines = TraceLines(file);
  ASSERT_EQ(lines.size(), frames);
  EXPECT_EQ(Parse(lines.last()).frame, QStringLiteral("181#0102030405060708"));
}

class BusTraceSim : public SimBusFixture {};

TEST_F(BusTraceSim, SdoReadGivesRequestThenAnswerInTimeOrder) {
  openBus(QStringLiteral("7=FOREIGN"));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("sdo.log"));
  BusTrace trace;
  // The trace is attached to the process-wide driver, the one the master's frames pass through. It
  // starts after the bus is open and before the read, so the request is its first line.
  ASSERT_TRUE(
      trace.start(file, BusTrace::InterfaceName(QStringLiteral("sim:7=FOREIGN")), PcanDriver::process()));
  tCANopenPEAK master;
  master.mNodeID = 7;
  master.mTimeout = 100;
  uint32_t data = 0, err = 0;
  ASSERT_EQ(master.RW_Object(atRead, 0x1018, 1, data, err, 0), SDO_OK);
  ASSERT_TRUE(trace.stop());

  const QStringList lines = TraceLines(file);
  ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
  const Parsed request = Parse(lines[0]), answer = Parse(lines[1]);
  EXPECT_EQ(request.iface, QStringLiteral("sim"));
  EXPECT_EQ(request.frame, QStringLiteral("607#4018100100000000"));
  // 43 marks an answer with four data bytes, 18 10 01 is object 1018/01 with the index low byte
  // first, and 23 01 00 00 is the value 0x00000123.
  EXPECT_EQ(answer.frame, QStringLiteral("587#4318100123010000"));
  EXPECT_EQ(request.direction, QStringLiteral("T"));
  EXPECT_EQ(answer.direction, QStringLiteral("R"));
  EXPECT_GT(request.us, 0);
  // Equal stamps are allowed, because the simulated node can answer within the same microsecond.
  EXPECT_LE(request.us, answer.us);
}

TEST_F(BusTraceSim, FramesReadAndThrownAwayAreInTheTraceToo) {
  openBus(QStringLiteral("7=FOREIGN,noise,foreign=9"));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("noise.log"));
  BusTrace trace;
  ASSERT_TRUE(trace.start(file, QStringLiteral("can0"), PcanDriver::process()));
  tCANopenPEAK master;
  master.mNodeID = 7;
  master.mTimeout = 100;
  uint32_t data = 0, err = 0;
  ASSERT_EQ(master.RW_Object(atRead, 0x1018, 1, data, err, 0), SDO_OK);
  // A recording that has stopped takes no more frames.
  ASSERT_TRUE(trace.stop());
  ASSERT_EQ(master.RW_Object(atRead, 0x1018, 1, data, err, 0), SDO_OK);

  QStringList frames;
  for (const QString& l : TraceLines(file)) frames << Parse(l).frame;
  // The request comes first and the real answer last. Between them lie the three frames the master
  // must skip: a remote frame with the answer's ID, an extended frame with the same number and
  // data, and a frame from node 9 for the same object.
  EXPECT_EQ(frames.first(), QStringLiteral("607#4018100100000000"));
  EXPECT_EQ(frames.last(), QStringLiteral("587#4318100123010000"));
  EXPECT_TRUE(frames.contains(QStringLiteral("587#R8")));
  EXPECT_TRUE(frames.contains(QStringLiteral("00000587#4318100123010000")));
  EXPECT_TRUE(frames.contains(QStringLiteral("589#8018100123010000")));
  // Request, three skipped frames and answer make five. A second read recorded after the stop
  // would raise the count.
  EXPECT_EQ(frames.size(), 5);
}
