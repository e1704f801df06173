// sendaro-cli lss: identity, switch mode global and selective, in text and JSON, failures and usage.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "CliTestSupport.h"

namespace {

// The serial number lies above 2^31 - 1 = 2147483647, so a signed 32-bit step on its way to the
// output would show as a negative number.
const QString kBus = QStringLiteral("sim:1=TXB,serial=3000000000");

// Text that does not parse gives an empty object, so a broken output shows up in the value checks
// of the caller and not here.
QJsonObject Json(const QString& line) {
  return QJsonDocument::fromJson(line.trimmed().toUtf8()).object();
}

TEST(CliLss, IdentityAndGlobal) {
  CliRun r = RunCli({"--channel", kBus, "lss", "identity"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "Vendor ID: 741\nProduct Code: 2100\nRevision Number: 65541\nSerial Number: 3000000000\n");

  r = RunCli({"--json", "--channel", kBus, "lss", "identity"});
  const QJsonObject o = Json(r.out);
  EXPECT_EQ(o.value("vendorId").toInteger(), 741);
  EXPECT_EQ(o.value("serialNumber").toInteger(), 3000000000ll);

  // No node 9 is on the bus. The short time-out keeps the wait for its missing answer brief.
  r = RunCli({"--lang", "en", "--timeout", "30", "--node", "9", "--channel", kBus, "lss", "identity"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.trimmed(), "Can't connect to node with ID 9 !");

  r = RunCli({"--json", "--channel", kBus, "lss", "global", "configuration"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The whole object is compared, so an additional key fails as well as a missing one.
  EXPECT_EQ(Json(r.out),
            QJsonObject({{"node", 0}, {"ok", true}, {"lss", "global"}, {"mode", "configuration"}}));
}

TEST(CliLss, SelectiveConfirmedTimedOutAndUnderBabble) {
  // The serial number above 2^31, as $hex.
  CliRun r = RunCli({"--json", "--channel", kBus, "lss", "selective", "741", "2100", "65541", "$B2D05E00"});
  // $B2D05E00 is 3000000000, so all four numbers match the simulated device and it confirms.
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonObject o = Json(r.out);
  // A missing wrongAnswers would also read as 0, so it is this check that proves a real result was
  // parsed.
  EXPECT_TRUE(o.value("ok").toBool());
  EXPECT_EQ(o.value("wrongAnswers").toInteger(), 0);

  // The serial number is one above the device's while the other three numbers match, so nothing
  // confirms.
  r = RunCli({"--lang", "de", "--channel", kBus, "lss", "selective", "741", "2100", "65541", "3000000001"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.trimmed(), "Time Out!");

  // The second device's frames arrive as wrong answers. They are reported on stderr only, and the
  // confirmation still decides the exit status.
  r = RunCli({"--lang", "de", "--channel", kBus + ";2=TXA,babble", "lss", "selective", "741", "2100", "65541",
              "3000000000"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), QString::fromUtf8("Switch Mode Selective bestätigt."));
  const QStringList lines = r.err.trimmed().split('\n');
  // Three wrong answers are listed singly and the fourth line sums up the rest. The check must
  // stop the test, as lines[3] is read below.
  ASSERT_EQ(lines.size(), 4) << r.err.toStdString();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(lines[i], "Falsche Antwort aus Switch Mode Selective! 181#0000000000000000") << i;
  EXPECT_TRUE(lines[3].contains("weitere falsche Antworten")) << lines[3].toStdString();
}

TEST(CliLss, UsageErrorsExitWithTwo) {
  // The last case is 2^32, one more than an unsigned 32-bit serial number can hold.
  for (const QStringList& args :
       {QStringList{"lss"}, QStringList{"lss", "inquire"}, QStringList{"lss", "identity", "1"},
        QStringList{"lss", "global"}, QStringList{"lss", "global", "waiting"},
        QStringList{"lss", "selective", "1", "2", "3"}, QStringList{"lss", "selective", "1", "2", "3", "-1"},
        QStringList{"lss", "selective", "1", "2", "3", "4294967296"}}) {
    const CliRun r = RunCli(QStringList{"--channel", kBus} + args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
  }
}

}  // namespace
