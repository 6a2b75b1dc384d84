#pragma once

#include <functional>

class QObject;
class QWidget;

namespace orv {

class FieldBox;

// The rule of every form: an error under a field speaks of the value that was there, so it goes as soon
// as the user changes that value. This calls `edited` on every change the user makes to an input inside
// `field` (typing or pasting into a line or text box, picking in a list, ticking a box, changing a date
// or a number box); changes made by code through blocked signals do not count. The connections end
// with `context`.
void onUserEdit(QWidget *field, QObject *context, std::function<void()> edited);

// The common case for a form that keeps no error map of its own: the box's error goes once its input
// is changed.
void clearErrorOnEdit(FieldBox *box);

} // namespace orv
