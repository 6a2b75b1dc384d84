#pragma once

#include "api/book_changes.h"

#include <functional>

class QWidget;

namespace orv {

class AsyncViewBase;
struct KitEnv;

// Makes `view` read again after every confirmed write that touched one of `books`: at once (after the
// current event, so that one write's notices meet one load) while the view is visible, else when it
// is next shown. Nothing happens without the environment's notice (env.books). The watch lives and
// dies with the view.
void followBooks(QWidget *view, const KitEnv &env, Books books, std::function<void()> reload);
// The same for a view that loads through AsyncView: its reload.
void followBooks(AsyncViewBase *view, const KitEnv &env, Books books);

} // namespace orv
