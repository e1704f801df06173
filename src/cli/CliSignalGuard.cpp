/*
 * Ties the signal stages of CliInterrupt to one cancel token for the lifetime of an object, and
 * prints the messages of the later stages.
 */
#include "cli/CliSignalGuard.h"

#include "calibration/WriteSafetyTexts.h"
#include "cli/CliInterrupt.h"
#include "cli/CliMessage.h"

CliSignalGuard::CliSignalGuard(const QString& pWaiting, std::function<QString()> pAbandon) : mScope(&mToken) {
  const QString waiting = CalText::Text(CalText::PleaseWait).arg(pWaiting);
  CliInterrupt::setGuard({[this] { mToken.cancel(); },
                          [waiting] { CliMessage::print(IPrompter::Kind::Warning, waiting); },
                          [abandon = std::move(pAbandon)] {
                            if (abandon) CliMessage::print(IPrompter::Kind::Error, abandon());
                          }});
}

CliSignalGuard::~CliSignalGuard() {
  // The cancel callback holds this, so it is unregistered before mToken goes.
  CliInterrupt::clearGuard();
}

bool CliSignalGuard::stopped() {
  return CliInterrupt::requested();
}
