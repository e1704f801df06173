/*
 * Keeps one current token pointer per thread, which nested scopes replace and restore in reverse
 * order.
 */
#include "common/tCancelToken.h"

namespace {
thread_local const tCancelToken* tCurrent = nullptr;
}  // namespace

const tCancelToken* tCancelToken::Current() {
  return tCurrent;
}

tCancelToken::Scope::Scope(const tCancelToken* token) : mPrevious(tCurrent) {
  tCurrent = token;
}

tCancelToken::Scope::~Scope() {
  tCurrent = mPrevious;
}
