#pragma once
// Long operations without a frozen window. A handler that must wait for
// slow work (WOFF2 at Brotli quality 11 takes about 90 s for a 16 MB CJK
// font, long enough for a desktop to offer to kill a "not responding"
// program in the middle of a write) runs the work on a worker thread and
// waits in a modal busy dialog: the window keeps painting, takes no other
// action until the work ends, and the handler still runs to its end before
// it returns.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace glyphkiln {

// Runs `work` on a worker thread and returns when it has ended. Work that
// ends within a fraction of a second shows nothing; longer work shows an
// application-modal busy dialog, titled `label`, with the wait cursor. An
// exception thrown by `work` is thrown again here.
void run_busy_void(QWidget* parent, const QString& label, const std::function<void()>& work);

template <class Work>
std::invoke_result_t<Work&> run_busy(QWidget* parent, const QString& label, Work&& work) {
  using T = std::invoke_result_t<Work&>;
  std::optional<T> result;
  run_busy_void(parent, label, [&] { result.emplace(work()); });
  return std::move(*result);
}

// For work that must stay on the user-interface thread (laying out a huge
// text): while it lives, the busy dialog and the wait cursor are shown, and
// painted before the work starts.
class BusyScope {
 public:
  BusyScope(QWidget* parent, const QString& label);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  std::unique_ptr<QWidget> dialog_;
};

}  // namespace glyphkiln
