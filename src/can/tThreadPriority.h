#pragma once

// Scheduling of a thread that must answer at once on a loaded machine (the bus thread): it is raised
// ahead of the program's other threads and of other programs' busy work, as far as the system lets the
// user do so without asking, and stays as it is where it may not.
class tThreadPriority {
 public:
  enum class Raised { None, Nice, RealTime };

  // Raises the calling thread: first to a lower nice value (down to kBestNice, or as far as the user's
  // nice limit allows), else to the lowest round-robin real-time priority (where the user's real-time
  // limit allows); else nothing changes. A real-time thread is kept for where nice is refused: nice keeps
  // the thread within the fair scheduler, so that a thread that spins cannot starve the machine.
  // SENDARO_BUS_PRIORITY=normal in the environment leaves every thread as it is (to measure the
  // difference side by side).
  static Raised RaiseCurrentThread();
  static const char* Name(Raised raised);

  static constexpr int kBestNice = -10;
};
