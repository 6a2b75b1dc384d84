/*
 * Lists the users with their accounting roles, shows a tile for each role above the list, and
 * edits one user's roles in a dialog. The section loads the role definitions after it is first
 * shown and keeps them in m_roles, which feeds the tiles, the filter, the pill labels and the
 * editor's check boxes. The editor works on m_working, its own copy of the user's role codes, and
 * sends that whole list in one write. After a save the section refreshes the users and loads the
 * roles again, because the user counts on the tiles come with them.
 */
#include "screens/settings/roles_section.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/settings_rules.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/two_line.h"
#include "widgets/plain_label.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

// The three listed codes have translated texts, so cashier gives b.adm.role.desc.cashier. Another
// code falls back to the role's own description, which the editor leaves out when it is empty.
QString roleDescription(const AccountingRole &r)
{
    static const QStringList described{QStringLiteral("director"), QStringLiteral("accountant"), QStringLiteral("cashier")};
    return described.contains(r.code) ? trKey(QStringLiteral("b.adm.role.desc.") + r.code) : r.description();
}

// Success is also the fallback: cashier and a code not named here look alike.
Tone rolePillTone(const QString &code)
{
    if (code == u"director")
        return Tone::Violet;
    if (code == u"accountant")
        return Tone::Info;
    return Tone::Success;
}

} // namespace

// The order of initialisation matters. The title reads the name before user is moved from, as the
// base class comes first, and m_working copies from m_user, not from the emptied parameter, so
// m_user must stay declared before it.
RoleEditor::RoleEditor(QWidget *context, Services &services, AccountingUser user, std::vector<AccountingRole> roles)
    : WriteDialog(context, orv::tr("b.adm.roles.edit.title", {{"name", user.name}}), services)
    , m_services(services)
    , m_user(std::move(user))
    , m_working(m_user.accountingRoles)
{
    setObjectName(QStringLiteral("role-editor"));
    setFixedWidth(500);
    QStringList line;
    if (!m_user.position.isEmpty())
        line << m_user.position;
    if (!m_user.username.isEmpty())
        line << orv::tr("b.adm.roles.login", {{"login", m_user.username}});
    if (!m_user.phone.isEmpty())
        line << m_user.phone;
    auto *info = new PlainLabel(line.join(QStringLiteral(" · ")), Tx::bodyMuted());
    content()->addWidget(info);
    // Only offered roles get a box. A code the user holds that is not offered stays in m_working
    // untouched, so a save sends it back and does not take it away.
    for (const AccountingRole &r : roles) {
        auto *box = new QCheckBox(settingsRoleLabel(r.code, r.label));
        box->setObjectName(QStringLiteral("role-") + r.code);
        // Set before the signal is connected, so the starting ticks do not run the handler.
        box->setChecked(m_working.contains(r.code));
        const QString code = r.code;
        connect(box, &QCheckBox::toggled, this, [this, code, box](bool on) {
            // A tick made while a write runs is undone, which keeps m_working equal to what was
            // sent. Signals are blocked meanwhile, as setChecked would otherwise emit toggled,
            // enter this branch again and flip the box back without end.
            if (isBusy()) {
                const QSignalBlocker block(box);
                box->setChecked(!on);
                return;
            }
            setChecked(code, on);
        });
        content()->addWidget(box);
        const QString desc = roleDescription(r);
        if (!desc.isEmpty()) {
            auto *d = new PlainLabel(desc, Tx::caption());
            d->setWordWrap(true);
            d->setContentsMargins(26, 0, 0, 4);
            content()->addWidget(d);
        }
    }
    auto *note = new PlainLabel(orv::tr("b.adm.roles.note"), Tx::caption());
    note->setWordWrap(true);
    content()->addWidget(note);
    m_banner = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_banner->setObjectName(QStringLiteral("roles-error"));
    m_banner->hide();
    content()->addWidget(m_banner);
    QPointer<RoleEditor> self(this);
    auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.onPressed = [self] {
                                                              if (self)
                                                                  self->reject();
                                                          }});
    addAction(cancel);
    guardCancel(cancel);
    m_save = Btn::primary(orv::tr("btn.save"), {.key = QStringLiteral("roles-save"), .onPressed = [self] {
                                                    if (self)
                                                        self->save();
                                                }});
    addAction(m_save);
    watchEdits(this);
    // Kept at its place, the roles of this user: the offered roles as they were ticked.
    keepInput(
        QStringLiteral("roles.") + QString::number(m_user.id),
        [self]() -> std::optional<Json> {
            if (!self)
                return std::nullopt;
            Json roles = Json::array();
            // Writes all of m_working, including codes that have no box; the reader below applies
            // just those that have one.
            for (const QString &code : self->m_working)
                roles.push_back(code.toStdString());
            Json kept = Json::object();
            kept["roles"] = std::move(roles);
            return kept;
        },
        [self](const Json &kept) {
            if (!self)
                return;
            QStringList roles;
            if (const auto it = kept.find("roles"); it != kept.end() && it->is_array())
                for (const Json &code : *it)
                    if (code.is_string())
                        roles << QString::fromStdString(code.get<std::string>());
            // Only the roles the editor offers are taken back; the others stay as the server has them.
            for (QCheckBox *box : self->findChildren<QCheckBox *>()) {
                // Five is the length of the prefix role-, so role-cashier gives cashier. The next
                // test makes sure the name really had that prefix.
                const QString code = box->objectName().mid(5);
                // m_working is not set here directly: a box whose state changes emits toggled, and
                // the handler above carries the change over. A box already in the right state
                // emits nothing.
                if (box->objectName().startsWith(QStringLiteral("role-")))
                    box->setChecked(roles.contains(code));
            }
        });
}

// Safe to repeat: a code is added only if absent, and removal takes out every copy. A role
// unticked and ticked again moves to the end, so director, cashier becomes cashier, director.
void RoleEditor::setChecked(const QString &code, bool on)
{
    if (on && !m_working.contains(code))
        m_working.append(code);
    else if (!on)
        m_working.removeAll(code);
}

void RoleEditor::save()
{
    if (isBusy())
        return;
    // The list is passed by value, so the write works on the roles as they were at this press.
    spawn(runSave(m_working), "save a user's roles");
}

// Sends the complete list, not the difference. The old error is cleared first, so a retry does not
// run beneath the message of the previous try.
QCoro::Task<> RoleEditor::runSave(QStringList roles)
{
    QPointer<RoleEditor> self(this);
    m_error.clear();
    m_banner->hide();
    OrvApi *api = m_services.api;
    const qint64 id = m_user.id;
    auto sending = keyedWrite()->sendOnce([api, id, roles] { return api->setUserRoles(id, roles); });
    // Takes the state from the write just started, before the wait, so the button looks busy for
    // as long as the call runs.
    m_save->setBusy(isBusy());
    const WriteAnswer<RoleChange> answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    m_save->setBusy(false);
    // No value means there is nothing to show in the dialog; otherwise the text goes into the
    // banner and the ticks stay for another try.
    const std::optional<QString> error = finish(answer);
    if (!error)
        co_return;
    m_error = *error;
    m_banner->setText(m_error);
    m_banner->setVisible(!m_error.isEmpty());
}

RolesSection::RolesSection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("settings-roles"));
    auto *column = lay::column(this, Space::kXl);
    m_tiles = new QHBoxLayout;
    m_tiles->setSpacing(Space::kL);
    column->addLayout(m_tiles);
    // Tiles and filter are first built from the starting value of m_roles, so the page has its
    // shape before loadRoles answers and builds both again.
    renderTiles();

    OrvApi *api = services.api;
    QPointer<RolesSection> self(this);
    DataListArgs<AccountingUser> args;
    args.title = orv::tr("set.roles");
    args.subtitle = orv::tr("b.adm.roles.sub");
    args.exportReport = QStringLiteral("admin_users");
    args.initial = ListQuery(1, 25);
    args.searchHint = orv::tr("b.adm.roles.search");
    args.filters = filters();
    // The list works with the section's own controller, through which edit later asks for a
    // refresh.
    args.controller = &m_controller;
    // A tap on the row and the button in the last column open the same editor.
    args.onTap = [self](const AccountingUser &u) {
        if (self)
            spawn(self->edit(u), "edit a user's roles");
    };
    args.rowKey = [](const AccountingUser &u) { return QStringLiteral("user-") + QString::number(u.id); };
    m_list = new DataListPage<AccountingUser>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->accountingUsers(std::move(q)); },
        [self](const DataListPage<AccountingUser>::PageRef &) {
            std::vector<Col<AccountingUser>> cols;
            cols.push_back({.title = orv::tr("b.adm.roles.col.user"),
                            .cell = [](const AccountingUser &u) -> QWidget * {
                                QStringList under;
                                for (const QString &p : {u.position, u.username})
                                    if (!p.isEmpty())
                                        under << p;
                                return new TwoLine(u.name, under.join(QStringLiteral(" · ")), Tx::cell(), true);
                            },
                            .flex = 4,
                            .names = true});
            // Copied into the cell lambda, so the cells do not reach back into the section. If the
            // section is gone, the default roles supply the labels.
            std::vector<AccountingRole> roles = self ? self->m_roles : AccountingRole::defaults();
            cols.push_back({.title = orv::tr("b.adm.roles.col.roles"),
                            .cell = [roles](const AccountingUser &u) -> QWidget * {
                                if (u.accountingRoles.isEmpty())
                                    return new TextLine(QStringLiteral("—"), Tx::cellMuted());
                                auto *box = new QWidget;
                                auto *row = lay::row(box, Space::kXs);
                                for (const QString &code : u.accountingRoles) {
                                    // Starts as the bare code and is replaced when a known role
                                    // matches, so a code missing from the roles still gets a pill.
                                    QString text = code;
                                    for (const AccountingRole &r : roles)
                                        if (r.code == code)
                                            text = settingsRoleLabel(code, r.label);
                                    row->addWidget(new StatusPill(text, rolePillTone(code), false, true));
                                }
                                row->addStretch(1);
                                return box;
                            },
                            .flex = 4});
            cols.push_back({.title = orv::tr("acc.cashbox"),
                            .cell = [](const AccountingUser &u) -> QWidget * {
                                QStringList names;
                                for (const Ref &c : u.cashboxes)
                                    names << c.name;
                                return new TextLine(names.isEmpty() ? QStringLiteral("—") : names.join(QStringLiteral(", ")), Tx::cell());
                            },
                            .flex = 2});
            cols.push_back({.title = QString(),
                            .cell = [self](const AccountingUser &u) -> QWidget * {
                                auto *box = new QWidget;
                                auto *row = lay::row(box);
                                row->addStretch(1);
                                // The user is copied into the callback, which runs long after this
                                // cell was built.
                                row->addWidget(Btn::ghost(orv::tr("b.adm.roles.editBtn"),
                                                          {.dense = true, .key = QStringLiteral("roles-edit-") + QString::number(u.id),
                                                           .onPressed = [self, u] {
                                                               if (self)
                                                                   spawn(self->edit(u), "edit a user's roles");
                                                           }}));
                                return box;
                            },
                            .flex = 1,
                            .width = 150,
                            .align = kAlignNumeric});
            return cols;
        },
        std::move(args));
    m_list->setObjectName(QStringLiteral("roles-list"));
    column->addWidget(m_list, 1);
}

// Qt sends this event again each time the widget is shown after being hidden, so m_started limits
// the load to the first time. The zero timer starts it from the event loop, after the show event
// has been handled.
void RolesSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    // Set before the timer fires, so hiding and showing again in between does not queue a second
    // load.
    m_started = true;
    QPointer<RolesSection> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            spawn(self->loadRoles(), "load the roles");
    });
}

// Reads m_roles at the time of the call, so the result must be handed to the list again whenever
// the roles change. The code is the option's value and the label is what the user reads.
std::vector<ListFilter> RolesSection::filters() const
{
    ListFilter role{.key = QStringLiteral("role"), .label = orv::tr("b.adm.roles.role")};
    for (const AccountingRole &r : m_roles)
        role.options.push_back({r.code, settingsRoleLabel(r.code, r.label)});
    role.allLabel = orv::tr("b.adm.roles.all");
    role.param = true;
    role.width = 150;
    return {role};
}

void RolesSection::renderTiles()
{
    // Runs again after each load, so the old tiles must go first or the new ones would be added
    // beside them.
    lay::clear(m_tiles);
    for (const AccountingRole &r : m_roles) {
        static const QStringList described{QStringLiteral("director"), QStringLiteral("accountant"), QStringLiteral("cashier")};
        StatTileArgs args;
        args.text = orv::tr("b.adm.roles.count", {{"n", QString::number(r.users)}});
        // Unlike in the editor, a role outside the three gets no caption here, not its own
        // description.
        args.caption = described.contains(r.code) ? trKey(QStringLiteral("b.adm.role.desc.") + r.code) : QString();
        auto *tile = new StatTile(settingsRoleLabel(r.code, r.label), Tone::Info, args);
        tile->setObjectName(QStringLiteral("role-tile-") + r.code);
        // An equal stretch for each tile shares the row's spare width evenly.
        m_tiles->addWidget(tile, 1);
    }
}

// Runs at the first showing and after each saved edit. A failed call or an empty answer leaves the
// present roles, tiles and filter in place.
QCoro::Task<> RolesSection::loadRoles()
{
    QPointer<RolesSection> self(this);
    OrvApi *api = m_services.api;
    std::vector<AccountingRole> roles;
    try {
        roles = co_await api->accountingRoles();
    } catch (...) {
        co_return;
    }
    if (!self || roles.empty())
        co_return;
    // Must come before the two calls below, as both read m_roles.
    m_roles = std::move(roles);
    renderTiles();
    m_list->setFilters(filters());
}

QCoro::Task<> RolesSection::edit(AccountingUser user)
{
    QPointer<RolesSection> self(this);
    // Built before the user is moved into the dialog on the next line; afterwards the name could
    // no longer be relied on.
    const QString saved = orv::tr("b.adm.roles.saved", {{"name", user.name}});
    // The editor receives its own copy of the roles, so a load that finishes while it is open does
    // not change its boxes.
    const WriteDialogPtr<RoleEditor> dialog(new RoleEditor(this, m_services, std::move(user), m_roles));
    auto showing = showWriteDialog(dialog.get());
    const WriteDialogEnd end = co_await std::move(showing);
    if (!self) {
        reportUnseenEnd(dialog->host(), end, saved);
        co_return;
    }
    // No success text is passed here, since the toast below announces a save; the early return
    // above does pass it, because no toast follows there.
    reportUnseenEnd(this, end);
    if (!end.done())
        co_return;
    Toast::show(this, saved);
    // Started without waiting, so the users and the roles are fetched side by side. Nothing after
    // the last wait touches the section, and loadRoles guards itself.
    spawn(m_controller.refresh(), "refresh the users");
    co_await loadRoles();
}

} // namespace orv
