#pragma once

// What the client must never show against a server of the documented wire alone (parts_only_demo.h):
// the failure of one of our own operations (the "not found" or "coming soon" of a 404, a load's error
// box), a control or a tab that needs one of them (the shift controls), a demand for a shift such a
// server cannot have (a shift "closed", a preview or a refusal asking for one), and a tile left
// empty. With `dangerBoxes` a danger banner counts too (a walk that submits empty forms on purpose
// leaves it out); `own` is the text of the walk's own toast, which is read past.

#include "walk_checks.h"

#include "l10n/tr.h"
#include "widgets/error_state.h"
#include "widgets/info_banner.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QWidget>

namespace orv::test::partsonly {

inline QStringList faults(bool dangerBoxes = true, const QString &own = {})
{
    // Texts that only a failed or missing addition puts on a screen, in the screen's language.
    const QStringList never{orv::tr("c.err.NOT_FOUND"), orv::tr("c.err.COMING_SOON"),
                            orv::tr("c.err.SHIFT_REQUIRED"), orv::tr("cash.shiftClosed"),
                            orv::tr("form.preview.shift"),   orv::tr("cash.openShift"),
                            orv::tr("cash.closeShift"),      orv::tr("a.dash.noOpenShift")};
    // Controls of our own operations.
    const QStringList keys{QStringLiteral("cashdesk-open"), QStringLiteral("cashdesk-close"),
                           QStringLiteral("cashdesk-tabs"), QStringLiteral("cashdesk-shifts"),
                           QStringLiteral("shift-count-dialog")};
    QStringList out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget *> all = top->findChildren<QWidget *>();
        all.prepend(top);
        for (QWidget *w : all) {
            if (!w->isVisible())
                continue;
            const QString at = walk::describeWidget(w);
            if (keys.contains(w->objectName()))
                out << QStringLiteral("a control of our own: ") + at;
            if (qobject_cast<ErrorState *>(w))
                out << QStringLiteral("an error box: ") + at;
            if (auto *banner = qobject_cast<InfoBanner *>(w); banner && dangerBoxes && banner->tone() == Tone::Danger)
                out << QStringLiteral("a danger box: ") + banner->text();
            if (auto *tile = qobject_cast<StatTile *>(w);
                tile && !tile->amountText() && tile->valueLine() && tile->valueLine()->text() == u"\u2014")
                out << QStringLiteral("an empty tile: ") + at;
            // A walk's own toast (its text given) stands over its pictures.
            QWidget *toast = Toast::current();
            const bool inToast = toast && (toast == w || toast->isAncestorOf(w));
            for (const QString &text : walk::shownTextsOf(w)) {
                if (inToast && !own.isEmpty() && text == own)
                    continue;
                for (const QString &bad : never)
                    if (!bad.isEmpty() && text.contains(bad))
                        out << QStringLiteral("\"") + bad + QStringLiteral("\" in ") + at;
            }
        }
    }
    out.removeDuplicates();
    return out;
}

} // namespace orv::test::partsonly
