/*
 * Edits the days on which salary and advances are paid, as a layer of unsaved choices over the
 * server's settings. m_stored holds what was loaded, while m_salary, m_advance and m_advanceSwitch
 * stay empty until the user changes something. The shown values, the change test and the patch are
 * all worked out from those two layers, and each edit redraws the rows. After a successful save
 * the layer is emptied and a reload brings the new m_stored through build().
 */
#include "screens/settings/paydays_section.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/settings_rules.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/fields/select_field.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {

QCoro::Task<AccountingSettings> loadPaySettings(OrvApi *api)
{
    co_return co_await api->settings();
}

// Stops at 28, the last day that every month has. Starting from 14 gives 14 to 28, and a start
// below 1 is raised to 1.
SelectField<qint64>::Options dayChoices(qint64 from)
{
    SelectField<qint64>::Options out;
    for (qint64 d = std::max<qint64>(1, from); d <= 28; ++d)
        out.push_back({d, QString::number(d)});
    return out;
}

} // namespace

PayDaysSection::PayDaysSection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("settings-paydays"));
    m_write = new KeyedWrite(services, this);
    connect(m_write, &KeyedWrite::changed, this, [this] { m_busy = m_write->isBusy(); });
    OrvApi *api = services.api;
    QPointer<PayDaysSection> self(this);
    m_view = new AsyncView<AccountingSettings>(
        [api] { return loadPaySettings(api); },
        [self](const AccountingSettings &s, std::function<void()>) -> QWidget * {
            return self ? self->build(s) : new QWidget;
        },
        AsyncViewArgs{.compact = true});
    auto *column = lay::column(this);
    column->addWidget(new SettingsCard(orv::tr("set.payDays"), orv::tr("set.payDays.note"), m_view));
}

PayWindow PayDaysSection::shownSalary() const
{
    return m_salary.value_or(m_stored ? m_stored->payWindow : PayWindow{14, 16, false});
}

// Until the switch is touched, it is on exactly when the stored settings have an advance window.
bool PayDaysSection::advanceOn() const
{
    return m_advanceSwitch.value_or(m_stored && m_stored->advanceWindow.has_value());
}

// Falls back from the edit to the stored window and then to days 1 to 5. It ignores the switch, so
// turning the advance off and on again brings back the edited days.
PayWindow PayDaysSection::shownAdvance() const
{
    if (m_advance)
        return *m_advance;
    if (m_stored && m_stored->advanceWindow)
        return *m_stored->advanceWindow;
    return PayWindow{1, 5, false};
}

// Compares values, not whether an edit took place: moving 14–16 to 15–16 and back counts as
// unchanged. Edited advance days do not count while the switch is off.
bool PayDaysSection::isChanged() const
{
    if (!m_stored)
        return false;
    const bool stored = m_stored->advanceWindow.has_value();
    return shownSalary() != m_stored->payWindow || advanceOn() != stored ||
           (advanceOn() && (!stored || shownAdvance() != *m_stored->advanceWindow));
}

void PayDaysSection::editSalary(PayWindow w)
{
    m_salary = w;
    render();
}

void PayDaysSection::editAdvance(PayWindow w)
{
    m_advance = w;
    render();
}

void PayDaysSection::setAdvanceOn(bool on)
{
    m_advanceSwitch = on;
    render();
}

// The salary window is sent when it differs, but the advance window goes along whenever the switch
// is on, even unchanged. Switched off, it becomes clearAdvance if a window is stored, and
// otherwise nothing is sent about it.
SettingsPatch PayDaysSection::patch() const
{
    SettingsPatch p;
    if (m_stored && shownSalary() != m_stored->payWindow)
        p.payWindow = shownSalary();
    if (advanceOn())
        p.advanceWindow = shownAdvance();
    else if (m_stored && m_stored->advanceWindow)
        p.clearAdvance = true;
    return p;
}

// Repeats the tests that decide the button's handler, because this can also be reached from a form
// drawn before the state changed.
void PayDaysSection::save()
{
    const bool admin = m_services.session && settingsAdmin(m_services.session->caps());
    if (m_busy || !admin || !isChanged())
        return;
    spawn(runSave(patch()), "save the pay windows");
}

QCoro::Task<> PayDaysSection::runSave(SettingsPatch patch)
{
    QPointer<PayDaysSection> self(this);
    OrvApi *api = m_services.api;
    auto sending = m_write->sendOnce([api, patch] { return api->updateSettings(patch); });
    render();
    const WriteAnswer<AccountingSettings> answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    // A failed write keeps the three edits, so the redrawn rows still show the user's choice.
    if (answer.end != WriteEnd::Done) {
        answer.report(this);
        render();
        co_return;
    }
    Toast::show(this, orv::tr("toast.saved"));
    // With the edits gone, the rows fall back to m_stored, which still has the old values; only
    // build() replaces it, so the reload is needed to show what was saved.
    m_salary.reset();
    m_advance.reset();
    m_advanceSwitch.reset();
    render();
    co_await m_view->reload();
}

// Leaves the edits alone, so a reload in the middle of editing lays them over the newly loaded
// values.
QWidget *PayDaysSection::build(const AccountingSettings &settings)
{
    m_stored = settings;
    auto *holder = new QWidget;
    lay::column(holder, Space::kM);
    m_holder = holder;
    render();
    return holder;
}

// The handlers keep a copy of the window as drawn and change one part of it. That works because
// each edit ends in render(), which makes new editors around the new window. The last day is
// offered from the first day on: with 14 chosen, the second list runs from 14 to 28.
QWidget *PayDaysSection::windowEditor(const PayWindow &window, bool enabled, const QString &prefix, bool salary)
{
    QPointer<PayDaysSection> self(this);
    auto *box = new QWidget;
    auto *row = lay::row(box, Space::kM);
    const auto apply = [self, salary](const PayWindow &w) {
        if (!self)
            return;
        if (salary)
            self->editSalary(w);
        else
            self->editAdvance(w);
    };
    auto *from = new SelectField<qint64>(window.from, dayChoices(1), [apply, window](const qint64 &d) { apply(withFirstDay(window, d)); },
                                         QString(), false, enabled);
    from->setObjectName(prefix + QStringLiteral("-from"));
    from->setFixedWidth(80);
    auto *to = new SelectField<qint64>(window.to, dayChoices(window.from), [apply, window](const qint64 &d) { apply(withLastDay(window, d)); },
                                       QString(), false, enabled);
    to->setObjectName(prefix + QStringLiteral("-to"));
    to->setFixedWidth(80);
    auto *enforced = new QCheckBox(orv::tr("b.adm.pd.enforced"));
    enforced->setObjectName(prefix + QStringLiteral("-enforced"));
    enforced->setToolTip(orv::tr("b.adm.pd.enforced.tip"));
    enforced->setChecked(window.enforced);
    enforced->setEnabled(enabled);
    // Connected after setChecked(), since an earlier signal would call render() again while the
    // row is being built.
    connect(enforced, &QCheckBox::toggled, this, [apply, window](bool on) {
        PayWindow w = window;
        w.enforced = on;
        apply(w);
    });
    row->addWidget(from);
    row->addWidget(new TextLine(QStringLiteral("—"), Tx::body()));
    row->addWidget(to);
    row->addWidget(new TextLine(orv::tr("b.adm.pd.days"), Tx::body()));
    row->addSpacing(8);
    row->addWidget(enforced);
    return box;
}

void PayDaysSection::render()
{
    if (!m_holder || !m_stored)
        return;
    auto *column = static_cast<QVBoxLayout *>(m_holder->layout());
    lay::clear(column);
    QPointer<PayDaysSection> self(this);
    const bool admin = m_services.session && settingsAdmin(m_services.session->caps());
    const PayWindow salary = shownSalary();
    column->addWidget(new SettingsRow(orv::tr("b.adm.pd.salary"),
                                      orv::tr("b.adm.pd.salary.hint", {{"from", QString::number(salary.from)}, {"to", QString::number(salary.to)}}),
                                      windowEditor(salary, admin, QStringLiteral("salary-window"), true)));
    column->addWidget(settingsDivider());
    auto *trailing = new QWidget;
    auto *row = lay::row(trailing, Space::kL);
    // The day pickers exist just while the advance is on; the switch itself is drawn either way,
    // disabled for users who are not administrators.
    if (advanceOn())
        row->addWidget(windowEditor(shownAdvance(), admin, QStringLiteral("advance-window"), false));
    auto *sw = new QCheckBox;
    sw->setObjectName(QStringLiteral("advance-window-switch"));
    sw->setChecked(advanceOn());
    sw->setEnabled(admin);
    connect(sw, &QCheckBox::toggled, this, [self](bool on) {
        if (self)
            self->setAdvanceOn(on);
    });
    row->addWidget(sw);
    column->addWidget(new SettingsRow(orv::tr("b.adm.pd.advance"), orv::tr(advanceOn() ? "b.adm.pd.advance.on" : "b.adm.pd.advance.off"),
                                      trailing));
    auto *footer = new QHBoxLayout;
    if (!admin) {
        auto *note = new PlainLabel(orv::tr("b.adm.pd.readonly"), Tx::bodyMuted());
        note->setObjectName(QStringLiteral("paydays-readonly"));
        footer->addWidget(note, 1);
    } else {
        footer->addStretch(1);
    }
    // Stays empty unless an administrator has something to save, so an unchanged form gives the
    // button no action.
    std::function<void()> onSave;
    if (admin && isChanged())
        onSave = [self] {
            if (self)
                self->save();
        };
    footer->addWidget(Btn::primary(orv::tr("btn.save"), {.busy = m_busy, .key = QStringLiteral("paydays-save"), .onPressed = onSave}));
    column->addLayout(footer);
}

} // namespace orv
