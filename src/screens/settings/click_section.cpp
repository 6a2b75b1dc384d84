/*
 * Loads the accounting settings, draws an editable form for their Click part and sends the edits
 * back as a settings patch. A load runs build(), which stores the settings and calls render(); a
 * save runs collect(), the field checks and then runSave(), which follows a successful write with
 * a reload. Because render() replaces the form's widgets, typed text has to live in the members,
 * and collect() must copy it there before the form is cleared. The flag m_filled tells render()
 * whether those members already hold the user's text or must be filled from the stored settings.
 */
#include "screens/settings/click_section.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/settings/settings_card.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/select_field.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {

QCoro::Task<AccountingSettings> loadClickSettings(OrvApi *api)
{
    co_return co_await api->adminSettings();
}

// The key becomes the object name, which is how field(), and through it collect(), finds the line
// again.
QLineEdit *clickLine(const QString &text, const QString &key, const QString &hint)
{
    auto *f = new QLineEdit(text);
    if (!key.isEmpty())
        f->setObjectName(key);
    f->setPlaceholderText(hint);
    decorateSettingsField(f);
    return f;
}

} // namespace

ClickSection::ClickSection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("settings-click"));
    m_write = new KeyedWrite(services, this);
    // Mirrors the state into m_busy without a redraw, so the buttons show a change at the next
    // render().
    connect(m_write, &KeyedWrite::changed, this, [this] { m_busy = m_write->isBusy(); });
    OrvApi *api = services.api;
    QPointer<ClickSection> self(this);
    m_view = new AsyncView<AccountingSettings>(
        [api] { return loadClickSettings(api); },
        [self](const AccountingSettings &s, std::function<void()>) -> QWidget * {
            return self ? self->build(s) : new QWidget;
        },
        AsyncViewArgs{.compact = true});
    auto *column = lay::column(this);
    column->addWidget(m_view);
}

// Null until render() has made a form, and for a key that no line carries. The search starts at
// the newest form, so a line of the same name elsewhere in the section is not returned.
QLineEdit *ClickSection::field(const QString &key) const
{
    return m_form ? m_form->findChild<QLineEdit *>(key) : nullptr;
}

void ClickSection::collect()
{
    if (!m_form)
        return;
    // A line that is not found leaves its member as it was. The bank is not read here because its
    // picker writes m_bank directly.
    const auto read = [this](const char *key, QString &into) {
        if (QLineEdit *f = field(QString::fromLatin1(key)))
            into = f->text();
    };
    read("click-service", m_service);
    read("click-merchant", m_merchant);
    read("click-merchant-user", m_merchantUser);
    read("click-return-url", m_returnUrl);
    read("click-secret", m_secret);
}

// Works from the members, not the widgets, so text typed since the last collect() is not in the
// result; save() calls collect() first for this reason.
ClickSettingsPatch ClickSection::patch(bool clearSecret) const
{
    ClickSettingsPatch p;
    p.serviceId = m_service.trimmed();
    p.merchantId = m_merchant.trimmed();
    p.merchantUserId = m_merchantUser.trimmed();
    p.returnUrl = m_returnUrl.trimmed();
    // An empty field leaves secretKey unset, which keeps "nothing typed" apart from removal;
    // removal is asked for through clearSecret.
    const QString secret = m_secret.trimmed();
    if (!secret.isEmpty())
        p.secretKey = secret;
    p.clearSecret = clearSecret;
    // The picked account wins, then the stored one, then none. With account 7 stored, the patch
    // carries 7 if nothing is picked and 9 if 9 is picked.
    p.bankAccountId = m_bank ? m_bank : (m_stored ? m_stored->click.bankAccountId : std::nullopt);
    return p;
}

// Validates and starts runSave() without waiting for it. With clearSecret the checks are skipped,
// so the key can be removed while another field is incomplete; the other fields still travel in
// the same patch.
void ClickSection::save(bool clearSecret)
{
    if (m_busy)
        return;
    collect();
    // The form's own required fields are checked before anything is sent: a save asks for a face
    // check, and nobody should pass one for a form that cannot be stored.
    if (!clearSecret) {
        FieldErrors missing;
        // Accepts ASCII digits only, where QChar::isDigit() would also take digits of other
        // scripts. It is true for an empty text, so the empty case is tested first. For example, "
        // 123 " is trimmed and passes, while 12a gets the digits message.
        const auto digits = [](const QString &text) {
            return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        };
        for (const auto &[key, value] : {std::pair{QStringLiteral("service_id"), m_service.trimmed()},
                                         std::pair{QStringLiteral("merchant_id"), m_merchant.trimmed()}}) {
            if (value.isEmpty())
                missing.insert(key, {orv::tr("b.set.cat.required")});
            else if (!digits(value))
                missing.insert(key, {orv::tr("b.adm.click.digits")});
        }
        const bool secretStored = m_stored && m_stored->click.secretKeySet;
        if (!secretStored && m_secret.trimmed().isEmpty())
            missing.insert(QStringLiteral("secret_key"), {orv::tr("b.set.cat.required")});
        // Asking patch() applies the same fallback as the request, so a stored account satisfies
        // the check when m_bank is empty.
        if (!patch(false).bankAccountId)
            missing.insert(QStringLiteral("bank_account_id"), {orv::tr("b.set.cat.required")});
        if (!missing.isEmpty()) {
            m_errors = std::move(missing);
            render();
            return;
        }
    }
    SettingsPatch patchAll;
    patchAll.click = patch(clearSecret);
    spawn(runSave(patchAll, clearSecret), "save the Click settings");
}

// The patch is taken by value because the coroutine outlives the local in save(). A failed write
// leaves m_filled set, so the redrawn form keeps what the user typed.
QCoro::Task<> ClickSection::runSave(SettingsPatch patch, bool clearSecret)
{
    QPointer<ClickSection> self(this);
    m_errors = FieldErrors();
    OrvApi *api = m_services.api;
    // The write is created, the form redrawn and then the answer awaited. Drawing before the wait
    // lets the form show m_busy and drop the old messages while the request is under way.
    auto sending = m_write->sendOnce([api, patch] { return api->updateSettings(patch); });
    render();
    const WriteAnswer<AccountingSettings> answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    const std::optional<FieldErrors> fields = answer.error ? answer.error->fields : std::nullopt;
    if (answer.end == WriteEnd::Done) {
        // Both copies of the key must go. Clearing just m_secret would not last, because build()
        // calls collect(), which would read the old text back from the line.
        m_secret.clear();
        if (QLineEdit *secret = field(QStringLiteral("click-secret")))
            secret->clear();
        Toast::show(this, orv::tr(clearSecret ? "b.adm.click.secretCleared" : "b.adm.click.saved"));
        // The next settings fill the form again: what the server now holds.
        m_filled = false;
        co_await m_view->reload();
        co_return;
    }
    if (fields)
        for (const auto &[name, messages] : *fields) {
            // render() looks errors up without the section prefix, so click.service_id loses its
            // first 6 characters and becomes service_id.
            QString key = name;
            if (key.startsWith(QStringLiteral("click.")))
                key = key.mid(6);
            m_errors.insert(key, {messages.isEmpty() ? QString() : messages.first()});
        }
    answer.report(this);
    render();
}

// Runs for each result the view delivers, so an earlier form may still hold typed text; collect()
// keeps it. m_holder must be set before render(), which draws nothing without it.
QWidget *ClickSection::build(const AccountingSettings &settings)
{
    collect();
    m_stored = settings;
    auto *holder = new QWidget;
    lay::column(holder);
    m_holder = holder;
    render();
    return holder;
}

void ClickSection::render()
{
    if (!m_holder || !m_stored)
        return;
    // Has to come before the clearing, which removes the lines being read, and before the fill
    // below, so that server values win over old text when m_filled is false.
    collect();
    lay::clear(m_holder->layout());
    const AccountingSettings &settings = *m_stored;
    const ClickSettings &c = settings.click;
    if (!m_filled) {
        m_service = c.serviceId;
        m_merchant = c.merchantId;
        m_merchantUser = c.merchantUserId;
        m_returnUrl = c.returnUrl;
        m_bank = c.bankAccountId;
        m_filled = true;
    }
    QPointer<ClickSection> self(this);
    auto *form = new QWidget;
    m_form = form;
    auto *column = lay::column(form, 14);
    m_holder->layout()->addWidget(form);
    if (!c.enabled) {
        auto *banner = new InfoBanner(orv::tr("b.adm.click.notConnected"), Tone::Info, Glyph::CloudOff);
        banner->setObjectName(QStringLiteral("click-not-connected"));
        column->addWidget(banner);
    }
    // Gives no value when the field has no error, an empty text for an error without a message,
    // and otherwise the first message.
    const auto error = [this](const char *name) -> std::optional<QString> {
        const std::optional<QStringList> e = m_errors.value(QString::fromLatin1(name));
        if (!e)
            return std::nullopt;
        return e->isEmpty() ? QString() : e->first();
    };
    auto *body = new QWidget;
    // Six equal columns let the rows line up: three fields of 2 columns, then two of 3, then one
    // of 6.
    auto *grid = lay::grid(body);
    grid->setHorizontalSpacing(Space::kXl);
    grid->setVerticalSpacing(Space::kL);
    grid->addWidget(new FieldBox(QStringLiteral("Service ID"), clickLine(m_service, QStringLiteral("click-service"), orv::tr("b.adm.click.eg", {{"v", QStringLiteral("67890")}})),
                                 true, error("service_id")),
                    0, 0, 1, 2);
    grid->addWidget(new FieldBox(QStringLiteral("Merchant ID"), clickLine(m_merchant, QStringLiteral("click-merchant"), orv::tr("b.adm.click.eg", {{"v", QStringLiteral("12345")}})),
                                 true, error("merchant_id")),
                    0, 2, 1, 2);
    grid->addWidget(new FieldBox(QStringLiteral("Merchant user ID"), clickLine(m_merchantUser, QStringLiteral("click-merchant-user"), orv::tr("b.optional"))), 0, 4, 1, 2);

    auto *secret = clickLine(m_secret, QStringLiteral("click-secret"),
                             orv::tr(c.secretKeySet ? "b.adm.click.secret.masked" : "b.adm.click.secret.enter"));
    secret->setEchoMode(QLineEdit::Password);
    secret->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    auto *secretBox = new FieldBox(orv::tr("b.adm.click.secret"), secret, !c.secretKeySet, error("secret_key"),
                                   orv::tr(c.secretKeySet ? "b.adm.click.secret.saved" : "b.adm.click.secret.new"));
    grid->addWidget(secretBox, 1, 0, 1, 3);
    SelectField<qint64>::Options banks;
    for (const SettingsBankAccount &b : settings.bankAccounts) {
        // The bank is added unless the account's name already contains it: Main with bank North
        // reads "Main · North", while North payroll stays as it is.
        const bool withBank = !b.bankName.isEmpty() && !b.name.contains(b.bankName);
        banks.push_back({b.id, withBank ? b.name + QStringLiteral(" · ") + b.bankName : b.name});
    }
    auto *bank = new SelectField<qint64>(m_bank, banks, [self](const qint64 &id) {
        if (self)
            self->m_bank = id;
    }, orv::tr("b.adm.click.bank.pick"));
    bank->setObjectName(QStringLiteral("click-bank"));
    grid->addWidget(new FieldBox(orv::tr("b.adm.click.bank"), bank, true, error("bank_account_id")), 1, 3, 1, 3);
    grid->addWidget(new FieldBox(orv::tr("b.adm.click.returnUrl"), clickLine(m_returnUrl, QStringLiteral("click-return-url"), orv::tr("b.adm.click.returnUrl.hint"))),
                    2, 0, 1, 6);
    for (int i = 0; i < 6; ++i)
        grid->setColumnStretch(i, 1);
    auto *bodyColumn = new QVBoxLayout;
    bodyColumn->setSpacing(10);
    bodyColumn->addWidget(body);
    bodyColumn->addWidget(new TextLine(orv::tr("b.adm.click.urls"), Tx::captionStrong()));
    for (const auto &[label, value] : {std::pair{QStringLiteral("Prepare"), c.prepareUrl}, std::pair{QStringLiteral("Complete"), c.completeUrl}}) {
        auto *row = new QHBoxLayout;
        auto *l = new TextLine(label, Tx::bodyMuted());
        l->setFixedWidth(90);
        row->addWidget(l);
        auto *v = new PlainLabel(value.isEmpty() ? QStringLiteral("—") : value, Tx::tnum(Tx::body()));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setObjectName(QStringLiteral("click-url-") + label.toLower());
        row->addWidget(v, 1);
        if (!value.isEmpty()) {
            // The press comes after this loop has ended, so the handler owns a copy of the text
            // instead of referring to the loop's pair.
            const QString copied = value;
            QWidget *context = this;
            row->addWidget(new IconBtn(Glyph::DataObject, orv::tr("b.adm.click.copy"),
                                       {.key = QStringLiteral("click-copy-") + label.toLower(), .onPressed = [copied, context] {
                                            QApplication::clipboard()->setText(copied);
                                            Toast::show(context, orv::tr("b.adm.click.copied"), Tone::Info);
                                        }}));
        }
        bodyColumn->addLayout(row);
    }
    auto *footer = new QHBoxLayout;
    // During a write the button gets an empty handler; save() tests m_busy as well, for a form
    // drawn before the state changed.
    if (c.secretKeySet)
        footer->addWidget(Btn::ghost(orv::tr("b.adm.click.clearSecret"),
                                     {.dense = true, .icon = Glyph::Close, .key = QStringLiteral("click-clear-secret"),
                                      .onPressed = m_busy ? std::function<void()>() : [self] {
                                          if (self)
                                              self->save(true);
                                      }}));
    footer->addStretch(1);
    footer->addWidget(Btn::primary(orv::tr("btn.save"), {.busy = m_busy, .key = QStringLiteral("click-save"), .onPressed = [self] {
                                                             if (self)
                                                                 self->save(false);
                                                         }}));
    bodyColumn->addLayout(footer);
    auto *cardBody = new QWidget;
    cardBody->setLayout(bodyColumn);
    auto *pill = new StatusPill(orv::tr(c.enabled ? "b.adm.click.on" : "b.adm.click.off"), c.enabled ? Tone::Success : Tone::Neutral, true);
    pill->setObjectName(QStringLiteral("click-status"));
    column->addWidget(new SettingsCard(orv::tr("set.click"), orv::tr("b.adm.click.sub"), cardBody, pill));
}

} // namespace orv
