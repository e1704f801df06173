#pragma once

#include <functional>

#include "common/ScriptedPrompter.h"

// A prompter that runs an action at each turn the window gets during a long operation, as a click of the
// user would land there.
class TurnPrompter : public ScriptedPrompter {
 public:
  std::function<void()> onTurn;
  void processEvents() override {
    ScriptedPrompter::processEvents();
    if (onTurn) onTurn();
  }
};
