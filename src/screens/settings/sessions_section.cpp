/*
 * Shows the user's sessions in a table and ends one or all of the others. An async view inside a
 * settings card gets its rows from loadSessions and hands them to build, which makes a new table
 * for each set of rows. The buttons in that table spawn revoke or revokeOthers; these send through
 * the one shared m_write, report the answer and, only when the write is done, reload the view,
 * which brings control back to build. Work that may resume late holds the section through a
 * QPointer and stops when it is gone.
 */
#include "screens/settings/sessions_section.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/settings/settings_card.h"
#include "session/services.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/layout_kit.h"
#include "widgets/list/col.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {

// The API pointer is a parameter, so it is copied into the coroutine's frame and stays usable
// after the first suspension, whatever happens to the lambda that made the call.
QCoro::Task<std::vector<SessionInfo>> loadSessions(OrvApi *api)
{
    co_return co_await api->sessions();
}

// The leading stretch takes the spare width, which pushes the widget to the right edge of its
// cell.
QWidget *sessionCellRight(QWidget *w)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addStretch(1);
    row->addWidget(w);
    return box;
}

} // namespace

SessionsSection::SessionsSection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("settings-sessions"));
    m_write = new KeyedWrite(services, this);
    OrvApi *api = services.api;
    // The view's callback holds a guarded pointer instead of this; when the section is already
    // gone it still has to return a widget, so it returns an empty one.
    QPointer<SessionsSection> self(this);
    m_view = new AsyncView<std::vector<SessionInfo>>(
        [api] { return loadSessions(api); },
        [self](const std::vector<SessionInfo> &rows, std::function<void()>) -> QWidget * {
            return self ? self->build(rows) : new QWidget;
        },
        AsyncViewArgs{.compact = true});
    auto *column = lay::column(this);
    column->addWidget(new SettingsCard(orv::tr("set.sessions"), orv::tr("b.set.sessions.sub"), m_view));
}

// Builds the table and, under it, the button for ending the other sessions. The cell callbacks may
// run after this call returns, so they capture only the guarded pointer or nothing.
QWidget *SessionsSection::build(const std::vector<SessionInfo> &rows)
{
    QPointer<SessionsSection> self(this);
    std::vector<Col<SessionInfo>> cols;
    cols.push_back({orv::tr("b.set.sessions.client"),
                    [](const SessionInfo &s) -> QWidget * { return new TwoLine(s.client, s.device, Tx::cell(), s.current); }, 4});
    cols.push_back({QStringLiteral("IP"), [](const SessionInfo &s) -> QWidget * { return new TextLine(s.ip, Tx::tnum(Tx::cell())); }, 1, 140});
    cols.push_back({orv::tr("b.set.sessions.lastActive"),
                    [](const SessionInfo &s) -> QWidget * {
                        // A session with no last-use time shows a dash, so the empty optional is
                        // not dereferenced.
                        return new TextLine(s.lastUsedAt ? Fmt::dateTime(*s.lastUsedAt) : QStringLiteral("—"), Tx::tnum(Tx::cellMuted()));
                    },
                    1, 150});
    cols.push_back({QString(),
                    [self](const SessionInfo &s) -> QWidget * {
                        // The current session gets a pill in place of the button, so a row can't
                        // end the session the user is working in.
                        if (s.current) {
                            auto *pill = new StatusPill(orv::tr("b.set.sessions.thisDevice"), Tone::Success, false, true);
                            pill->setObjectName(QStringLiteral("session-this-device"));
                            return sessionCellRight(pill);
                        }
                        // The id is copied because the button's handler runs long after the
                        // reference to the row has served its purpose.
                        const QString id = s.id;
                        return sessionCellRight(Btn::ghost(orv::tr("set.sessions.revoke"),
                                                           {.dense = true, .key = QStringLiteral("session-revoke-") + id,
                                                            .onPressed = [self, id] {
                                                                if (self)
                                                                    spawn(self->revoke(id), "end a session");
                                                            }}));
                    },
                    1, 150, kAlignNumeric});
    OrvTableArgs<SessionInfo> args;
    args.rowHeight = 48;
    args.shrinkWrap = true;
    if (rows.empty())
        args.placeholder = new EmptyState(false, QString(), {}, true);
    auto *holder = new QWidget;
    auto *column = lay::column(holder, 10);
    column->addWidget(new OrvTable<SessionInfo>(std::move(cols), rows, std::move(args)));
    // With no rows, or only the current session, there is nothing else to end and the button is
    // left out. Two rows with one of them current are enough to show it.
    if (std::any_of(rows.begin(), rows.end(), [](const SessionInfo &s) { return !s.current; })) {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(Btn::danger(orv::tr("b.set.sessions.revokeOthers"),
                                   {.dense = true, .key = QStringLiteral("sessions-revoke-others"), .onPressed = [self] {
                                        if (self)
                                            spawn(self->revokeOthers(), "end the other sessions");
                                    }}));
        column->addLayout(row);
    }
    return holder;
}

QCoro::Task<> SessionsSection::revoke(QString id)
{
    // Taken before the first co_await: the section can be destroyed while the request runs, and
    // after that neither this nor its members may be touched. The check after the wait depends on
    // it.
    QPointer<SessionsSection> self(this);
    OrvApi *api = m_services.api;
    // The request captures the API pointer and the id by value, so it needs nothing from the
    // section while it is under way.
    auto sending = m_write->sendOnce([api, id] { return api->revokeSession(id); });
    const auto answer = co_await std::move(sending);
    if (!self)
        co_return;
    answer.report(this);
    // Other endings leave the table as it was; the reload is what drops the ended session from the
    // list.
    if (answer.end == WriteEnd::Done)
        co_await m_view->reload();
}

// Asks first and sends only after a yes. There are two waits, the dialog and the request, and the
// section can vanish during either, so self is tested after each.
QCoro::Task<> SessionsSection::revokeOthers()
{
    QPointer<SessionsSection> self(this);
    QCoro::Task<bool> ask = confirmDialog(this, orv::tr("b.set.sessions.revokeOthers.title"),
                                          orv::tr("b.set.sessions.revokeOthers.text"),
                                          orv::tr("b.set.sessions.revokeOthers.go"), true);
    const bool go = co_await std::move(ask);
    if (!self || !go)
        co_return;
    OrvApi *api = m_services.api;
    auto sending = m_write->sendOnce([api] { return api->revokeOtherSessions(); });
    const auto answer = co_await std::move(sending);
    if (!self)
        co_return;
    // Reported before the ending is tested, so that an answer other than Done is reported too.
    answer.report(this);
    if (answer.end != WriteEnd::Done)
        co_return;
    const std::optional<qint64> ended = answer.value;
    // The count picks the text: 3 gives the "done" text with n = 3, and 0 gives the "none" text,
    // since a finished write may have found no other session to end.
    const QString done = *ended != 0 ? orv::tr("b.set.sessions.revokeOthers.done", {{"n", QString::number(*ended)}})
                                     : orv::tr("b.set.sessions.revokeOthers.none");
    // Shown before the reload, so the message doesn't wait for the second request.
    Toast::show(this, done);
    co_await m_view->reload();
}

} // namespace orv
