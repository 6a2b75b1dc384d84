/*
 * Edits the list of roles blocked from web entry. An async view loads the accounting settings and
 * hands them to build(), which keeps a stored copy and draws the chips, summary and footer into a
 * holder widget. Chips and the preset write a local edit that hides the stored list, and render()
 * redraws the holder from whichever of the two working() returns. A save sends a sorted copy
 * through one keyed write; success drops the edit and reloads the view.
 */
#include "screens/settings/web_entry_card.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/settings_rules.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {

QCoro::Task<AccountingSettings> loadAdminSettings(OrvApi *api)
{
    co_return co_await api->adminSettings();
}

} // namespace

WebEntryCard::WebEntryCard(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("web-entry-card"));
    m_write = new KeyedWrite(services, this);
    // Only the flag is mirrored here, without a redraw, so the Save button shows a change of the
    // busy state at the next render().
    connect(m_write, &KeyedWrite::changed, this, [this] { m_busy = m_write->isBusy(); });
    OrvApi *api = services.api;
    QPointer<WebEntryCard> self(this);
    m_view = new AsyncView<AccountingSettings>(
        [api] { return loadAdminSettings(api); },
        [self](const AccountingSettings &s, std::function<void()>) -> QWidget * {
            return self ? self->build(s) : new QWidget;
        },
        AsyncViewArgs{.compact = true});
    auto *column = lay::column(this);
    column->addWidget(new SettingsCard(orv::tr("b.adm.web.title"), orv::tr("b.adm.web.sub"), m_view));
}

QStringList WebEntryCard::working() const
{
    // An empty edit still counts as an edit: with [cashier] stored and its chip tapped off, this
    // returns [] and does not fall back to [cashier].
    if (m_edit)
        return *m_edit;
    return m_stored ? m_stored->webEntryBlockedRoles : QStringList();
}

bool WebEntryCard::isDirty() const
{
    return webEntryDirty(working(), m_stored ? m_stored->webEntryBlockedRoles : QStringList());
}

void WebEntryCard::toggle(const QString &code)
{
    QStringList set = working();
    if (set.contains(code))
        set.removeAll(code);
    else
        set.append(code);
    m_edit = set;
    render();
}

void WebEntryCard::preset()
{
    // The preset only adds, so other blocked roles stay: [cashier] becomes [cashier, accountant].
    QStringList set = working();
    for (const QString &c : {QStringLiteral("accountant"), QStringLiteral("cashier")})
        if (!set.contains(c))
            set.append(c);
    m_edit = set;
    render();
}

void WebEntryCard::save()
{
    if (m_busy || !isDirty())
        return;
    spawn(runSave(working()), "save the web-entry roles");
}

QCoro::Task<> WebEntryCard::runSave(QStringList set)
{
    QPointer<WebEntryCard> self(this);
    std::sort(set.begin(), set.end());
    SettingsPatch patch;
    patch.webEntryBlockedRoles = set;
    OrvApi *api = m_services.api;
    auto sending = m_write->sendOnce([api, patch] { return api->updateSettings(patch); });
    // Drawn between creating the write and awaiting it, so that the redraw can show the send in
    // progress; after the await it would be over.
    render();
    const WriteAnswer<AccountingSettings> answer = co_await std::move(sending);
    // self is tested first because everything below uses the card, which may be gone after the
    // wait. A skipped write reports nothing and keeps the edit.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    answer.report(this);
    if (answer.end == WriteEnd::Done) {
        Toast::show(this, orv::tr("toast.saved"));
        m_edit.reset();
        render();
        co_await m_view->reload();
        co_return;
    }
    // Any other end keeps the edit, so the same list can be saved again.
    render();
}

QWidget *WebEntryCard::build(const AccountingSettings &settings)
{
    // Both m_stored and m_holder must be set before render(), which returns early without either.
    // m_edit is left alone, so a reload does not discard unsaved taps.
    m_stored = settings;
    auto *holder = new QWidget;
    lay::column(holder, Space::kL);
    m_holder = holder;
    render();
    return holder;
}

void WebEntryCard::render()
{
    if (!m_holder || !m_stored)
        return;
    auto *column = static_cast<QVBoxLayout *>(m_holder->layout());
    lay::clear(column);
    QPointer<WebEntryCard> self(this);
    const QStringList set = working();

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const QString &code : webEntryOffered(*m_stored)) {
        const bool on = set.contains(code);
        auto *chip = new Btn(settingsRoleLabel(code), on ? BtnKind::Primary : BtnKind::Secondary,
                             {.dense = true,
                              .icon = on ? std::optional<Glyph>(Glyph::Padlock) : std::nullopt,
                              .key = QStringLiteral("web-block-") + code,
                              .onPressed = [self, code] {
                                  // Taps are ignored during a save because a successful one drops
                                  // the edit, and a role tapped meanwhile would be lost with it.
                                  if (self && !self->m_busy)
                                      self->toggle(code);
                              }});
        chip->setCheckable(true);
        chip->setChecked(on);
        flow->addWidget(chip);
    }
    column->addWidget(chips);

    QStringList labels;
    for (const QString &code : set)
        labels << settingsRoleLabel(code);
    auto *summary = new PlainLabel(set.isEmpty() ? orv::tr("b.adm.web.off")
                                                 : orv::tr("b.adm.web.on", {{"roles", labels.join(QStringLiteral(", "))}}),
                                   Tx::bodyMuted());
    summary->setObjectName(QStringLiteral("web-block-summary"));
    summary->setWordWrap(true);
    column->addWidget(summary);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(Space::kM);
    if (!set.contains(QStringLiteral("accountant")) || !set.contains(QStringLiteral("cashier")))
        footer->addWidget(Btn::ghost(orv::tr("b.adm.web.preset"), {.dense = true,
                                                                    .key = QStringLiteral("web-block-preset"),
                                                                    .onPressed = [self] {
                                                                        if (self && !self->m_busy)
                                                                            self->preset();
                                                                    }}));
    footer->addStretch(1);
    // Without changes the button gets an empty handler; save() makes the same check for callers
    // that do not come through the button.
    std::function<void()> onSave;
    if (isDirty())
        onSave = [self] {
            if (self)
                self->save();
        };
    footer->addWidget(Btn::primary(orv::tr("btn.save"),
                                   {.busy = m_busy, .key = QStringLiteral("web-block-save"), .onPressed = onSave}));
    column->addLayout(footer);
}

} // namespace orv
