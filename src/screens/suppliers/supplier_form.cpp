#include "screens/suppliers/supplier_form.h"

#include "api/api_error.h"
#include "api/models/expenses.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/customers/inn_autofill.h"
#include "screens/keyed_write.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "theme/metrics.h"
#include "widgets/back_row.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>

namespace orv {

namespace {

// The lines kept under every field for its hint or error: the registry's notes and the save's field
// errors take two at most at the fields' widths.
constexpr int kMessageLines = 2;

struct SupplierFieldSpec
{
    const char *key;
    const char *label;
    int width;
};

const SupplierFieldSpec kSupplierFields[] = {
    {"name", "acc.sup.name", 660},       {"director", "acc.sup.director", 320}, {"address", "acc.cust.f.address", 660},
    {"phone", "acc.cust.f.phone", 320},  {"bank", "acc.sup.bank", 320},         {"account", "acc.sup.account", 320},
    {"mfo", "acc.sup.mfo", 320},         {"oked", "acc.sup.oked", 320},         {"vat_code", "acc.sup.vat", 320},
};

std::optional<QString> supplierOptional(const QMap<QString, QString> &texts, const QString &key)
{
    const QString t = texts.value(key).trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

const QStringList &SupplierFormModel::fieldKeys()
{
    static const QStringList keys = {QStringLiteral("name"), QStringLiteral("director"), QStringLiteral("address"),
                                     QStringLiteral("phone"), QStringLiteral("bank"),     QStringLiteral("account"),
                                     QStringLiteral("mfo"),   QStringLiteral("oked"),     QStringLiteral("vat_code"),
                                     QStringLiteral("inn")};
    return keys;
}

void SupplierFormModel::applyInn(const std::optional<InnInfo> &info, bool keepName)
{
    if (!info) {
        for (const QString &key : std::as_const(locked))
            texts[key].clear();
        locked.clear();
        verified = false;
        return;
    }
    QSet<QString> next;
    const auto take = [&](const char *from, const char *to) {
        if (const std::optional<QString> v = (*info)[QString::fromLatin1(from)]) {
            texts[QString::fromLatin1(to)] = *v;
            next.insert(QString::fromLatin1(to));
        }
    };
    if (!keepName)
        take("company_name", "name");
    take("address", "address");
    take("oked", "oked");
    QStringList director;
    for (const char *part : {"director_last_name", "director_first_name", "director_patronymic"})
        if (const std::optional<QString> v = (*info)[QString::fromLatin1(part)])
            director << *v;
    const QString joined = director.join(u' ').trimmed();
    if (!joined.isEmpty()) {
        texts[QStringLiteral("director")] = joined;
        next.insert(QStringLiteral("director"));
    }
    if (const std::optional<QString> phone = (*info)[QStringLiteral("phone")])
        if (texts.value(QStringLiteral("phone")).trimmed().isEmpty())
            texts[QStringLiteral("phone")] = *phone;
    locked = next;
    verified = true;
}

SupplierDraft SupplierFormModel::draft() const
{
    SupplierDraft d;
    d.name = texts.value(QStringLiteral("name")).trimmed();
    // Digits typed in groups ("301 234 567") go as the nine digits alone.
    const QString inn = taxNumberOf(texts.value(QStringLiteral("inn")));
    d.inn = inn.isEmpty() ? std::nullopt : std::optional<QString>(inn);
    d.innVerified = verified;
    d.director = supplierOptional(texts, QStringLiteral("director"));
    d.phone = supplierOptional(texts, QStringLiteral("phone"));
    d.address = supplierOptional(texts, QStringLiteral("address"));
    d.bank = supplierOptional(texts, QStringLiteral("bank"));
    d.account = supplierOptional(texts, QStringLiteral("account"));
    d.mfo = supplierOptional(texts, QStringLiteral("mfo"));
    d.oked = supplierOptional(texts, QStringLiteral("oked"));
    d.vatCode = supplierOptional(texts, QStringLiteral("vat_code"));
    return d;
}

SupplierFormScreen::SupplierFormScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("sup-form"));
    connect(m_write, &KeyedWrite::settled, this, [this](bool carriedOut) {
        // The server was slow with the create and the status check has its outcome now.
        m_created = carriedOut;
        m_error = orv::tr(carriedOut ? "pending.done" : "pending.notDone");
        render();
    });
    // The form scrolls when the window is short for it (a banner above, the notes under its fields).
    QVBoxLayout *column = lay::page(this);
    column->setSpacing(Space::kL);
    column->addWidget(new BackRow);
    column->addWidget(new PageHeader(orv::tr("acc.sup.add"), orv::tr("acc.sup.sub")));

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(Space::kXxl, Space::kXxl, Space::kXxl, Space::kXxl);
    bodyColumn->setSpacing(14);
    m_bannerSlot = new QWidget;
    lay::column(m_bannerSlot);
    bodyColumn->addWidget(m_bannerSlot);

    auto *fields = new QWidget;
    auto *flow = new FlowLayout(fields, 16, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto addField = [&](const QString &key, const QString &labelKey, int width, bool required) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("sf-") + key);
        auto *box = new FieldBox(orv::tr(labelKey.toStdString()), edit, required);
        box->setFixedWidth(width);
        // A hint or an error appears under a field as the registry answers or a save is refused: the
        // room for it is kept, so no field moves under the pointer.
        box->setReservedLines(kMessageLines);
        m_edits.insert(key, edit);
        m_boxes.insert(key, box);
        flow->addWidget(box);
        connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &text) { m_model.texts[key] = text; });
    };
    // The tax number is the shared lookup field: it looks the firm up as soon as nine digits stand in
    // it (typed in groups or not), shows the lookup under the field, and tells the form to take the
    // filled values back when the number changes.
    auto *innEdit = new QLineEdit;
    m_edits.insert(QStringLiteral("inn"), innEdit);
    connect(innEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_model.texts[QStringLiteral("inn")] = text; });
    m_inn = new InnAutofill(services, innEdit, [this](const std::optional<InnInfo> &info) { onInn(info); });
    m_inn->setFixedWidth(320);
    connect(m_inn, &InnAutofill::errorCleared, this, [this] { m_fieldErrors.remove(QStringLiteral("inn")); });
    m_boxes.insert(QStringLiteral("inn"), m_inn->box());
    m_inn->box()->setReservedLines(kMessageLines);
    flow->addWidget(m_inn);
    for (const SupplierFieldSpec &f : kSupplierFields)
        addField(QString::fromLatin1(f.key), QString::fromLatin1(f.label), f.width,
                 QLatin1String(f.key) == QLatin1String("name"));
    bodyColumn->addWidget(fields);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_save = Btn::primary(orv::tr("btn.save"), {.key = QStringLiteral("sf-save"),
                                                .onPressed = [this] { spawn(save(), "save a supplier"); }});
    buttons->addWidget(m_save);
    buttons->addWidget(Btn::ghost(orv::tr("btn.cancel"), {.key = QStringLiteral("sf-cancel"), .onPressed = [this] {
                                                              if (PageStack *stack = PageStack::of(this))
                                                                  stack->popPage(this, QVariant());
                                                          }}));
    buttons->addStretch(1);
    bodyColumn->addLayout(buttons);
    column->addWidget(new Panel(body));
    column->addStretch(1);
    connect(m_write, &KeyedWrite::changed, this, [this] { render(); });
    render();
}

SupplierFormScreen::~SupplierFormScreen() = default;

void SupplierFormScreen::onInn(std::optional<InnInfo> info)
{
    const QString typed = m_model.texts.value(QStringLiteral("name")).trimmed();
    const std::optional<QString> found = info ? (*info)[QStringLiteral("company_name")] : std::nullopt;
    // A name the user typed is theirs: the registry's replaces it only when they say so.
    if (found && !typed.isEmpty() && !m_model.locked.contains(QStringLiteral("name")) &&
        typed != found->trimmed()) {
        spawn(askName(*info, typed, *found), "ask before replacing a typed name");
        return;
    }
    m_model.applyInn(info);
    render();
}

QCoro::Task<> SupplierFormScreen::askName(InnInfo info, QString typed, QString found)
{
    QPointer<SupplierFormScreen> self(this);
    const std::optional<QString> number = m_inn->handedBack();
    auto asking = askReplaceTypedName(this, typed, found);
    const bool replace = co_await std::move(asking);
    // The answer belongs to the number it was found for: a number changed during the question drops it.
    if (!self || m_inn->handedBack() != number)
        co_return;
    m_model.applyInn(info, !replace);
    render();
}

void SupplierFormScreen::render()
{
    const bool locked = m_write->inputsLocked();
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) {
        QLineEdit *edit = it.value();
        const QString text = m_model.texts.value(it.key());
        if (edit->text() != text)
            edit->setText(text);
        const bool fromRegistry = m_model.locked.contains(it.key());
        edit->setReadOnly(fromRegistry || locked);
        if (it.key() == QLatin1String("inn"))
            continue;
        FieldBox *box = m_boxes.value(it.key());
        box->setError(m_fieldErrors.contains(it.key()) ? std::optional<QString>(m_fieldErrors.value(it.key()))
                                                       : std::nullopt);
        box->setHint(fromRegistry ? std::optional<QString>(orv::tr("acc.inn.hint")) : std::nullopt);
    }
    if (m_error) {
        if (!m_banner) {
            m_banner = new InfoBanner(*m_error, Tone::Danger, Glyph::ErrorCircle);
            m_banner->setObjectName(QStringLiteral("sf-error"));
            m_bannerSlot->layout()->addWidget(m_banner);
        }
        m_banner->setText(*m_error);
    } else if (m_banner) {
        delete m_banner;
        m_banner = nullptr;
    }
    m_inn->setError(m_fieldErrors.contains(QStringLiteral("inn"))
                        ? std::optional<QString>(m_fieldErrors.value(QStringLiteral("inn")))
                        : std::nullopt);
    m_save->setBusy(m_write->isBusy());
}

QCoro::Task<> SupplierFormScreen::save()
{
    // One request at a time, and none after the supplier exists (the page is closing then).
    if (m_write->isBusy() || m_created)
        co_return;
    QPointer<SupplierFormScreen> self(this);
    m_error.reset();
    m_fieldErrors.clear();
    // A tax number is nine digits or nothing: a number with letters never reaches the server.
    if (const std::optional<QString> problem = taxNumberProblem(m_model.texts.value(QStringLiteral("inn")))) {
        m_fieldErrors.insert(QStringLiteral("inn"), *problem);
        render();
        co_return;
    }
    render();
    const SupplierDraft draft = m_model.draft();
    const QString payload = requestPayload(QStringLiteral("supplier.create"), draft.toJson());
    OrvApi *api = m_services.api;
    // Stored like a money write: a create whose answer is lost is listed among the unsent operations
    // and held beyond this page, so a second page with the same supplier sends it under the same key.
    PendingCommand command;
    command.op = QStringLiteral("supplier.create");
    command.title = orv::tr("acc.sup.add") + QStringLiteral(" · ") + draft.name;
    command.args = draft.toJson();
    auto task = m_write->send(
        payload, [api, draft](WriteKey key) { return api->createSupplierKeyed(draft, std::move(key)); }, std::move(command));
    const WriteAnswer<Counterparty> answer = co_await std::move(task);
    if (!self)
        co_return;
    if (answer.end == WriteEnd::Done && answer.value) {
        m_created = true;
        Toast::show(this, orv::tr("acc.sup.saved", {{"name", answer.value->name}}));
        if (PageStack *stack = PageStack::of(this))
            stack->popPage(this, QVariant::fromValue(*answer.value));
        co_return;
    }
    if (answer.end == WriteEnd::Skipped)
        co_return;
    m_error = answer.text();
    if (answer.error && answer.error->fields)
        for (const auto &[field, messages] : *answer.error->fields)
            m_fieldErrors.insert(field, messages.isEmpty() ? QString() : messages.first());
    render();
}

} // namespace orv
