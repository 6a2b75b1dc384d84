#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace orv {

class DataListPageBase;
class PackForm;
class FieldBox;
struct WriteReport;
struct Capabilities;
struct Services;

namespace ops {

// The non-empty texts joined by " · ".
QString joinDot(const QStringList &parts);

// The end of a one-shot write without a form (a stop, a reversal, a block): a queued write is reported
// as waiting for approval, a refusal or an unclear end as the pack's danger toast, a write held back by
// an unclear one of another payload with its reason. False for every end but a success.
bool reportFailure(QWidget *context, const WriteReport &end);

// Takes two fields the form placed one under the other and puts them side by side, where the second
// stood; the row is returned (already in the form's fields).
QWidget *pairRow(PackForm &form, FieldBox *first, FieldBox *second);

// Fits the form to its fields once it is shown: the form measures its body when it is built, before
// the fields are polished, and would otherwise stay one pixel high until its first rebuild.
void refitWhenShown(PackForm &form);

// The capabilities the session holds now.
const Capabilities &capsOf(const Services &services);

// A list whose rows the server reckons as of today (overdue, days late, due today) reads again when
// the firm's day changes while it stands open, keeping its query; a list not in view, when next shown.
void readAgainOnNewFirmDay(DataListPageBase *list);

} // namespace ops

} // namespace orv
