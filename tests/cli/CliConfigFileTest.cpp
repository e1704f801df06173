// config-save and config-load end to end on a served simulation: a configuration moves from one
// transmitter to another, a file of another type or a damaged file is refused before any write.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliTestSupport.h"

namespace {

// Saves a node's configuration to a file and loads it into another node, each step a separate
// program run against one ServedBus. The nodes live in that bus, so a value written by one run is
// seen by the next, and Heartbeat reads object 1017 back to prove whether a load wrote anything.
// Json turns output with one object per line into a list; a line that is no object fails the test
// and still adds an empty entry.
QList<QJsonObject> Json(const QString& text) {
  QList<QJsonObject> objects;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
    EXPECT_TRUE(doc.isObject()) << line.toStdString();
    objects << doc.object();
  }
  return objects;
}

// Gives -1 when the read printed nothing, a value no caller expects, so a failed read cannot pass
// for a heartbeat of 0.
qint64 Heartbeat(ServedBus& bus, const char* node) {
  const CliRun r = bus.run({"--json", "--node", node, "sdo", "read", "1017", "0"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const auto lines = Json(r.out);
  return lines.isEmpty() ? -1 : lines.first()["uint32"].toInteger();
}

TEST(CliConfigFile, SavedConfigurationIsWrittenIntoAnotherTransmitterAndVerified) {
  // The second transmitter has a serial number of its own, so the load has to accept a file saved
  // from a different instrument of the same type.
  ServedBus bus(QStringLiteral("1=TXB;2=TXB,serial=424242"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  QTemporaryDir dir;
  const QString file = dir.filePath("old.dcf");
  ASSERT_EQ(bus.run({"--node", "1", "sdo", "write", "1017", "0", "700", "--len", "2"}).exitCode, 0);
  CliRun r = bus.run({"--json", "--node", "1", "config-save", file});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  auto out = Json(r.out);
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out.first()["ok"], QJsonValue(true));
  EXPECT_EQ(out.first()["file"].toString(), file);

  // The dry run shows the difference and sends nothing.
  r = bus.run({"--json", "--node", "2", "config-load", file, "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  bool heartbeatPlanned = false;
  for (const QJsonObject& o : Json(r.out)) {
    QStringList keys = o.keys();
    keys.sort();
    // The whole set of keys is compared, so adding or renaming a field of the dry run's output
    // fails here.
    EXPECT_EQ(keys,
              (QStringList{"device", "file", "index", "name", "node", "ok", "state", "subindex", "write"}));
    if (o["index"] == QJsonValue("0x1017"))
      heartbeatPlanned = o["write"].toBool() && o["file"] == QJsonValue("700");
  }
  EXPECT_TRUE(heartbeatPlanned) << r.out.toStdString();
  // Still 0 although the dry run planned to write 700; the real load below then has a change to
  // make.
  EXPECT_EQ(Heartbeat(bus, "2"), 0);

  r = bus.run({"--json", "--node", "2", "config-load", file});
  ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  for (const QJsonObject& o : Json(r.out)) EXPECT_EQ(o["ok"], QJsonValue(true)) << r.out.toStdString();
  EXPECT_EQ(Heartbeat(bus, "2"), 700);

  // Again: nothing differs any more.
  r = bus.run({"--node", "2", "config-load", file});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("No differences")) << r.err.toStdString();
}

TEST(CliConfigFile, AnotherTypesFileAndADamagedFileAreRefusedBeforeAnyWrite) {
  ServedBus bus(QStringLiteral("1=TXB;2=TXA,rev=02.00"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  QTemporaryDir dir;
  const QString txa = dir.filePath("txa.dcf");
  // 600 differs from node 1's heartbeat of 0. Without that difference the check after the refused
  // load could not tell a write from no write.
  ASSERT_EQ(bus.run({"--node", "2", "sdo", "write", "1017", "0", "600", "--len", "2"}).exitCode, 0);
  ASSERT_EQ(bus.run({"--node", "2", "config-save", txa}).exitCode, 0);
  CliRun r = bus.run({"--json", "--node", "1", "config-load", txa});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("another product")) << r.err.toStdString();
  EXPECT_EQ(Heartbeat(bus, "1"), 0);

  const QString txb = dir.filePath("txb.dcf");
  ASSERT_EQ(bus.run({"--node", "1", "config-save", txb}).exitCode, 0);
  QFile f(txb);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QString text = QString::fromLatin1(f.readAll());
  f.close();
  // The heartbeat would change, but a line further down is broken.
  const int at = text.indexOf("[1017]");
  ASSERT_GE(at, 0);
  // The search starts at the [1017] section so that this object's value is changed and not an
  // earlier one. 16 is the length of the text replaced.
  text.replace(text.indexOf("ParameterValue=0", at), 16, "ParameterValue=900");
  // Without its equals sign the line is no longer a key and a value. Taking the last occurrence
  // puts the damage behind the changed heartbeat, so a loader that wrote while still reading would
  // leave 900 in the node.
  text.replace(text.lastIndexOf("PDOMapping=0"), 12, "PDOMapping 0");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toLatin1());
  f.close();
  r = bus.run({"--json", "--node", "1", "config-load", txb});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("damaged") && r.err.contains("line ")) << r.err.toStdString();
  EXPECT_EQ(Heartbeat(bus, "1"), 0);
}

TEST(CliConfigFile, UsageErrors) {
  // A node ID of 0 or an empty one is refused, and so is giving a new ID together with
  // --keep-node-id. The file names are placeholders: the test creates none of them.
  const QStringList cases[] = {
      {"config-save"},
      {"config-save", "a.dcf", "b.dcf"},
      {"config-load"},
      {"config-load", "a.dcf", "--node-id", "0"},
      {"config-load", "a.dcf", "--node-id", ""},
      {"config-load", "a.dcf", "--node-id", "5", "--keep-node-id"},
  };
  for (const QStringList& c : cases) EXPECT_EQ(RunCli(c).exitCode, 2) << c.join(' ').toStdString();
}

}  // namespace
