/*
 * Lists registered devices in a filterable table and revokes one after asking for a reason. The
 * constructor hands DataListPage a fetch callback for the rows and a second callback that creates
 * the columns, whose cells turn one Device into widgets. A press on a row's button starts
 * revoke(), which asks for the reason, sends the write through m_write and, once it is done,
 * refreshes the table through m_controller, the controller the list was given. isMine() decides
 * both the note under the user's name and whether the row gets a button.
 */
#include "screens/settings/devices_section.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/free_text.h"
#include "widgets/layout_kit.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/reason_dialog.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

// Used for the table cell and the dialog title, so both call an unnamed device by its platform.
QString deviceTitle(const Device &d)
{
    return d.name.isEmpty() ? d.platform : d.name;
}

// The stretch takes the spare width on the opposite side, so a pill or button is not pulled across
// the whole cell.
QWidget *deviceCell(QWidget *w, bool right = false)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    if (right)
        row->addStretch(1);
    row->addWidget(w);
    if (!right)
        row->addStretch(1);
    return box;
}

} // namespace

DevicesSection::DevicesSection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("settings-devices"));
    m_write = new KeyedWrite(services, this);
    OrvApi *api = services.api;
    QPointer<DevicesSection> self(this);
    DataListArgs<Device> args;
    args.title = orv::tr("set.devices");
    args.subtitle = orv::tr("b.adm.dev.sub");
    args.exportReport = QStringLiteral("admin_devices");
    args.initial = ListQuery(1, 25);
    args.searchHint = orv::tr("b.adm.dev.search");
    args.filters = {ListFilter{.key = QStringLiteral("status"),
                               .label = orv::tr("list.status"),
                               .options = {{QStringLiteral("active"), orv::tr("b.set.dev.active")},
                                           {QStringLiteral("revoked"), orv::tr("b.set.dev.revoked")}},
                               .allLabel = orv::tr("list.allStatuses"),
                               .param = true,
                               .width = 170}};
    args.controller = &m_controller;
    args.rowKey = [](const Device &d) { return QStringLiteral("device-") + QString::number(d.id); };
    m_list = new DataListPage<Device>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->adminDevices(std::move(q)); },
        [self](const DataListPage<Device>::PageRef &) {
            // Read once for the column set and captured by value, so the rows are compared with
            // one moment and not with slightly different ones. The clock from the services is used
            // when there is one.
            const QDateTime now =
                self && self->m_services.clock ? self->m_services.clock() : Clock::current().now();
            std::vector<Col<Device>> cols;
            int revokeWidth = 0;
            {
                // Built just to be measured, with the label and density of the real button, and
                // destroyed at the end of this block. A hint of 70 with a padding of 8 would give
                // a column of 70 + 2 * 8 = 86.
                const std::unique_ptr<QWidget> probe(
                    Btn::ghost(orv::tr("b.set.dev.revoke"), {.dense = true}));
                revokeWidth = probe->sizeHint().width() + 2 * OrvTableBase::kCellPad;
            }
            cols.push_back({.title = orv::tr("cp.employee"),
                            .cell = [self](const Device &d) -> QWidget * {
                                const bool mine = self && self->isMine(d);
                                return new TwoLine(d.user ? d.user->name : QStringLiteral("—"), mine ? orv::tr("b.adm.dev.you") : QString());
                            },
                            .flex = 3,
                            .names = true});
            cols.push_back({.title = orv::tr("set.pin.device"),
                            .cell = [](const Device &d) -> QWidget * {
                                // Empty parts are skipped before the join, so a device without a
                                // version shows its platform alone, with no dangling separator.
                                QStringList under;
                                for (const QString &p : {d.platform, d.appVersion})
                                    if (!p.isEmpty())
                                        under << p;
                                return wholeSecondLine(new TwoLine(deviceTitle(d), under.join(QStringLiteral(" · "))));
                            },
                            .flex = 3,
                            // The device names the row as its holder does: its name and version read whole,
                            // the fixed columns beside it give back what they hold over their content.
                            .names = true});
            cols.push_back({.title = orv::tr("b.set.dev.lastUnlock"),
                            .cell = [](const Device &d) -> QWidget * {
                                if (!d.lastUnlockAt)
                                    return new TextLine(QStringLiteral("—"), Tx::tnum(Tx::cellMuted()));
                                // The day over its time: on one line the moment took the width the
                                // device's name needs beside the wide rail.
                                const QString when = Fmt::dateTime(*d.lastUnlockAt);
                                // Cuts at the last space, not the first, so a day that is itself
                                // written with spaces stays whole on the upper line.
                                const qsizetype cut = when.lastIndexOf(u' ');
                                return wholeSecondLine(new TwoLine(when.left(cut), when.mid(cut + 1),
                                                                   Tx::tnum(Tx::cellMuted())));
                            },
                            .flex = 1,
                            .width = 100});
            // The order of the tests is the priority: revoked, then blocked, then PIN set, then no
            // PIN. A device with a PIN that is blocked until 10:15 shows as blocked when now is
            // 10:00, and as active when now is 10:15, because the comparison is strict.
            cols.push_back({.title = orv::tr("list.status"),
                            .cell = [now](const Device &d) -> QWidget * {
                                if (d.revoked())
                                    return new TwoLine(orv::tr("b.set.dev.revoked"), d.revokeReason, Tx::cellMuted(), true);
                                if (d.blockedUntil && *d.blockedUntil > now)
                                    return deviceCell(new StatusPill(orv::tr("b.adm.dev.blocked", {{"time", Fmt::time(*d.blockedUntil)}}),
                                                                     Tone::Warning, false, true));
                                if (d.pinSet)
                                    return deviceCell(new StatusPill(orv::tr("b.set.dev.active"), Tone::Success, false, true));
                                return deviceCell(new StatusPill(orv::tr("b.adm.dev.noPin"), Tone::Neutral, false, true));
                            },
                            .flex = 2});
            cols.push_back({.title = QString(),
                            .cell = [self](const Device &d) -> QWidget * {
                                // A null widget leaves the cell without a button. This covers a
                                // device that is already revoked, the user's own device and a
                                // section that is gone.
                                if (d.revoked() || !self || self->isMine(d))
                                    return nullptr;
                                return deviceCell(Btn::ghost(orv::tr("b.set.dev.revoke"),
                                                             {.dense = true,
                                                              .key = QStringLiteral("device-revoke-") + QString::number(d.id),
                                                              .onPressed = [self, d] {
                                                                  // The handler holds its own copy of the device, so a
                                                                  // later press does not depend on the row data this
                                                                  // cell was made from. The guard is tested because
                                                                  // the section may be gone by then.
                                                                  if (self)
                                                                      spawn(self->revoke(d), "revoke a device");
                                                              }}),
                                                  true);
                            },
                            .flex = 1,
                            // As wide as the button in the language shown, which carries no icon: a
                            // fixed width for the longest translation, and the icon, took the width the
                            // device's name needs beside the wide rail.
                            .width = revokeWidth,
                            .align = kAlignNumeric});
            return cols;
        },
        std::move(args));
    m_list->setObjectName(QStringLiteral("devices-list"));
    auto *column = lay::column(this);
    column->addWidget(m_list);
}

// Both the device id and the user must match, since one machine can be registered for several
// people. With device A and user 5 in the session, a row for device A and user 6 is not theirs. A
// row without a user does not match a signed-in user either, as an empty optional differs from a
// filled one.
bool DevicesSection::isMine(const Device &device) const
{
    SessionController *session = m_services.session;
    if (!session)
        return false;
    const QString uid = session->deviceUid().value_or(QString());
    const std::optional<qint64> userId = session->user() ? std::optional<qint64>(session->user()->id) : std::nullopt;
    const std::optional<qint64> deviceUser = device.user ? std::optional<qint64>(device.user->id) : std::nullopt;
    return device.deviceUid == uid && userId == deviceUser;
}

// The device is taken by value because the coroutine waits twice, and its caller may have
// returned, or its row been replaced, in between.
QCoro::Task<> DevicesSection::revoke(Device device)
{
    QPointer<DevicesSection> self(this);
    const QString title = orv::tr("b.adm.dev.revoke.title", {{"name", deviceTitle(device)}});
    const QString text = orv::tr("b.adm.dev.revoke.text", {{"user", device.user ? device.user->name : orv::tr("cp.employee")}});
    QCoro::Task<std::optional<QString>> ask = reasonDialog(this, title, text, orv::tr("b.set.dev.revoke"), true);
    const std::optional<QString> reason = co_await std::move(ask);
    // No reason means the dialog gave no answer, and nothing is sent. The guard comes first
    // because the section may have been destroyed while the dialog was open.
    if (!self || !reason)
        co_return;
    OrvApi *api = m_services.api;
    const qint64 id = device.id;
    const QString why = *reason;
    auto sending = m_write->sendOnce([api, id, why] { return api->adminRevokeDevice(id, why); });
    const auto answer = co_await std::move(sending);
    if (!self)
        co_return;
    // Called for every outcome, before the branch, so an end other than Done is reported and then
    // stops here with the list as it was.
    answer.report(this);
    if (answer.end != WriteEnd::Done)
        co_return;
    Toast::show(this, orv::tr("b.adm.dev.revoked.done"));
    // The list is fetched again instead of being patched in place, so the row's status, reason and
    // button all come from the server's data.
    co_await m_controller.refresh();
}

} // namespace orv
