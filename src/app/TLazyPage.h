#pragma once

#include <functional>
#include <utility>

// A page of the window that is made when it is first needed: when its tab is first shown, or when code
// reaches it through this holder (which then makes it at once). Until then only its maker is kept, so
// that the window's start does not pay for pages, fonts and charts that most runs never show.
template <class T>
class TLazyPage {
 public:
  // make builds the page and puts it in its place; ready runs once the holder has it (connections and
  // captions that reach the page through the window).
  void SetMaker(std::function<T*()> make, std::function<void(T&)> ready = {}) {
    mMake = std::move(make);
    mReady = std::move(ready);
  }
  bool Created() const { return mPage != nullptr; }
  T* get() {
    if (!mPage && mMake) {
      const auto make = std::exchange(mMake, nullptr);
      mPage = make();
      if (const auto ready = std::exchange(mReady, nullptr)) ready(*mPage);
    }
    return mPage;
  }
  operator T*() { return get(); }
  T* operator->() { return get(); }
  T& operator*() { return *get(); }

 private:
  std::function<T*()> mMake;
  std::function<void(T&)> mReady;
  T* mPage = nullptr;
};
