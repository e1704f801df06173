#pragma once

#include <functional>
#include <memory>

class QObject;
class QWidget;
class tCancelToken;
class tJobRunner;

// How the work of a page's or dialog's job ended.
enum class tJobEnd {
  Completed,  // ran to its end
  Cancelled,  // its token was set by then: its exchanges stopped, it wrote nothing more
  Failed      // raised an error, which the runner has reported
};

namespace GuiJob {

// Posts work as a job of context. done runs on the GUI thread afterwards (while the worker waits, so it
// may read the device object) with how the work ended. A job cancelled before it raised counts as
// cancelled. Returns the job's token.
std::shared_ptr<tCancelToken> Post(tJobRunner& pJobs, QObject* pContext, std::function<void()> pWork,
                                   std::function<void(tJobEnd)> pDone);

// The same for a page: the page is disabled while the job runs, so that none of its controls starts
// another one meanwhile, and enabled again before done runs (controls the window disabled stay so).
std::shared_ptr<tCancelToken> PostForPage(tJobRunner& pJobs, QWidget& pPage, std::function<void()> pWork,
                                          std::function<void(tJobEnd)> pDone = {});

}  // namespace GuiJob
