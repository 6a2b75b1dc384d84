#pragma once

#include "widgets/tone.h"

#include <QDate>
#include <QString>

#include <vector>

namespace orv {

struct ReconAct;
enum class ReconStatus;

namespace recon_act {

// The label of a status ("f2g.act.status." + its wire text) and its tone.
QString statusLabel(ReconStatus status);
Tone statusTone(ReconStatus status);

// The statuses a saved act may move to, in the order the buttons stand: a draft and a disputed act to
// sent, confirmed or disputed; a sent act to confirmed or disputed; a confirmed act and a preview to
// nothing.
std::vector<ReconStatus> nextStatuses(ReconStatus current);

// "counterparty_owes", "we_owe" or "settled": the act's own side, else what the closing's sign says.
QString closingSide(const ReconAct &act);
// The text of that side for a customer or a supplier act.
QString closingSideText(const ReconAct &act, bool supplier);

// The label of one requisite key ("inn" and "tin" are the tax number...); an unknown key as it is.
QString requisiteLabel(const QString &key);

// What a save creates: the act of one counterparty over one period ("recon_act.create:customer:12:
// 2026-01-01:2026-12-15"); a missing date counts as 1 January 2000. The page keeps one key per scope,
// so saving the same period again replays the act already made.
QString saveScope(const QString &type, qint64 id, const QDate &from, const QDate &to);

// The PDF's file name: the server's act number made safe as a file name; "<act>-<id>" in the interface
// language ("solishtirish-dalolatnomasi-<id>" in Uzbek) when the number is empty or nothing of it is left.
QString pdfFileName(const ReconAct &act);

} // namespace recon_act

} // namespace orv
