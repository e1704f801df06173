// The raw tools of the page "Diverses" on the command line: frames, adapter status, J1939 switch,
// customer test, write list and the float write.
#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace {

TEST(CliDiverses, ToolsOnTheSimulatedBus) {
  const struct {
    QStringList args;
    int exitCode;
    QString out;  // the beginning of stdout, or of stderr when the command fails
  } cases[] = {
      {{"--channel", "sim:3=CRVJ1939", "--node", "3", "j1939-service"}, 0, "HEX:    00000001\nUINT32: 1\n"},
      {{"--channel", "sim:1=TXB", "--lang", "de", "lanter"}, 1, "Adr. 0x01: 0x00\nAdr. 0x1E: 0xFE\n"},
      {{"--channel", "sim:1=TXB", "can", "send", "123", "01", "AB"}, 0, "No error"},
      {{"--channel", "sim:1=TXB", "can", "send", "123", "100"},
       2,
       "sendaro-cli: BYTE 1: \"100\" is not a byte"},
      {{"--channel", "sim:1=TXB", "can", "status"}, 0, "OK"},
      {{"--channel", "sim:1=TXB", "eeprom", "write-list", "C0=5A", "C1=01"}, 0, ""},
      {{"--channel", "sim:1=TXB", "eeprom", "write-list", "C0=5A", "C1=G1"},
       1,
       "'$G1' is not a valid integer"},
      {{"--channel", "sim:2=TXA", "--node", "2", "eeprom", "write-list", "C0=5A"},
       1,
       "At the moment only TX-B!"},
      {{"--channel", "sim:1=TXB", "sdo", "write", "2100", "0", "abc", "--float"},
       2,
       "sendaro-cli: Convert Error!"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(QStringList{"--timeout", "30"} + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
    const QString text = c.exitCode == 0 || c.args.contains("lanter") ? r.out : r.err;
    EXPECT_EQ(text.left(c.out.size()), c.out) << c.args.join(' ').toStdString() << "\n" << text.toStdString();
  }
}

}  // namespace
