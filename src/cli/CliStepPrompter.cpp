#include "cli/CliStepPrompter.h"

#include <QJsonDocument>
#include <cstdio>
#include <iostream>
#include <string>

CliStepPrompter::CliStepPrompter(bool pJson) : ConsolePrompter(true), mJsonOut(pJson) {
  setJson(pJson);
}

IPrompter::Button CliStepPrompter::message(Kind kind, const QString& text, Buttons buttons,
                                           const QString& title) {
  if (kind != Kind::Error) return ConsolePrompter::message(kind, text, buttons, title);
  mErrors << text;
  if (mLive)
    print(QJsonObject{{QStringLiteral("message"), QStringLiteral("error")}, {QStringLiteral("text"), text}},
          text);
  return Ok;
}

void CliStepPrompter::note(const QString& text) {
  print(
      QJsonObject{{QStringLiteral("message"), QStringLiteral("information")}, {QStringLiteral("text"), text}},
      text);
}

void CliStepPrompter::ask(const QString& text, QJsonObject fields) {
  fields.insert(QStringLiteral("text"), text);
  print(fields, text);
}

void CliStepPrompter::print(const QJsonObject& object, const QString& text) {
  if (mJsonOut)
    std::fprintf(stderr, "%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
  else
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

bool CliStepPrompter::readLine(QString& pLine) {
  std::string line;
  if (!std::getline(std::cin, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  pLine = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
  return true;
}
