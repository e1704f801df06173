/*
 * Wraps work and its callback into one runner job and finds out how the work ended. The two
 * lambdas share that result through a shared pointer: the work side writes it, the done side reads
 * it afterwards.
 */
#include "dialogs/GuiJob.h"

#include <QWidget>

#include "common/tCancelToken.h"
#include "jobs/tJobRunner.h"

namespace GuiJob {

std::shared_ptr<tCancelToken> Post(tJobRunner& pJobs, QObject* pContext, std::function<void()> pWork,
                                   std::function<void(tJobEnd)> pDone) {
  // Starts as Failed because an error leaves work() before completed is set; the destructor, which
  // also runs while the error unwinds, then changes the value only if the job was cancelled.
  auto end = std::make_shared<tJobEnd>(tJobEnd::Failed);
  return pJobs.post(
      pContext,
      [work = std::move(pWork), end] {
        // Whether the job was cancelled is looked at however the work ends, a raised error included.
        struct Look {
          tJobEnd& end;
          bool completed = false;
          ~Look() {
            if (tCancelToken::CurrentCancelled())
              end = tJobEnd::Cancelled;
            else if (completed)
              end = tJobEnd::Completed;
          }
        } look{*end};
        work();
        look.completed = true;
      },
      [done = std::move(pDone), end] {
        if (done) done(*end);
      });
}

std::shared_ptr<tCancelToken> PostForPage(tJobRunner& pJobs, QWidget& pPage, std::function<void()> pWork,
                                          std::function<void(tJobEnd)> pDone) {
  pPage.setEnabled(false);
  return Post(pJobs, &pPage, std::move(pWork), [page = &pPage, done = std::move(pDone)](tJobEnd end) {
    page->setEnabled(true);
    if (done) done(end);
  });
}

}  // namespace GuiJob
