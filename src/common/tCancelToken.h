#pragma once

#include <atomic>

// Asks a running job to stop. The job's thread makes the token current (Scope); the exchange layer looks
// at the current token before each request and ends the exchange with a "cancelled" result once it is
// set, so that a cancelled step sends nothing more. Work that a cancelled job still owes the device runs
// under a token of its own.
class tCancelToken {
 public:
  void cancel() { mCancelled.store(true, std::memory_order_release); }
  bool cancelled() const { return mCancelled.load(std::memory_order_acquire); }

  // The token of the job running on this thread, or null.
  static const tCancelToken* Current();
  // Whether the job running on this thread was asked to stop.
  static bool CurrentCancelled() {
    const tCancelToken* t = Current();
    return t && t->cancelled();
  }

  // Makes a token current on this thread for its lifetime (scopes nest).
  class Scope {
   public:
    explicit Scope(const tCancelToken* token);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const tCancelToken* mPrevious;
  };

 private:
  std::atomic<bool> mCancelled{false};
};
