/*
 * Builds the page that registers a customer and takes it from typing to the created record. Texts
 * live in line edits kept by name, so the two customer types share the edits of common names and a
 * switch of type loses nothing. State changes go into members first and reach the widgets through
 * rebuild(), which ends in placeFields(). Registry answers arrive in onInn() and are written and
 * locked by applyInn(), with askName() in between when a typed name is at stake. save() checks the
 * tax number and passes a draft() to run(), which closes the page with the customer or shows the
 * failure.
 */
#include "screens/customers/customer_form.h"

#include "api/api_error.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/customers/inn_autofill.h"
#include "screens/keyed_write.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "theme/metrics.h"
#include "widgets/back_row.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/segment_tabs.h"
#include "widgets/toast.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace orv {

namespace {

// One row of the look table below, found by field name. The strings are plain literals so that the
// table can be constexpr; rebuild() reads the hint as UTF-8.
struct CustomerFieldLook
{
    const char *name;
    const char *hint;
    Glyph icon;
};

// The birth date reads differently on screen and in the request, so filling, the hint and draft()
// each compare against this name.
const QString kCustomerBirthDate = QStringLiteral("director_birth_date");

// A value the server sends as it shows: an ISO date as DD.MM.YYYY.
QString customerShownValue(const QString &name, const QString &value)
{
    if (name != kCustomerBirthDate)
        return value;
    // Text that does not parse as a date is shown unchanged instead of being dropped.
    const std::optional<QDateTime> date = Fmt::parseDate(value);
    return date ? Fmt::date(date->date()) : value;
}

// The hint and the leading icon of every field.
constexpr CustomerFieldLook kCustomerFieldLooks[] = {
    {"company_name", "", Glyph::Bank},
    {"director_last_name", "", Glyph::Person},
    {"director_first_name", "", Glyph::Person},
    {"director_birth_date", "", Glyph::Calendar},
    {"director_position", "", Glyph::Wallet},
    {"address", "", Glyph::Dashboard},
    {"phone", "+998 90 123 45 67", Glyph::PointOfSale},
    {"oked", "", Glyph::TableChart},
    {"vat_code", "123456789012", Glyph::PdfDocument},
    {"bank_name", "", Glyph::Bank},
    {"bank_account", "2020 8000 0000 0000", Glyph::Wallet},
    {"mfo", "00000", Glyph::DataObject},
    {"last_name", "", Glyph::Person},
    {"first_name", "", Glyph::Person},
    {"pinfl", "12345678901234", Glyph::DataObject},
    {"email", "", Glyph::Inbox},
};

// Returns a pointer into the static table, or null for a name without a row, such as "inn".
// Callers have to test for null.
const CustomerFieldLook *customerFieldLook(const QString &name)
{
    for (const CustomerFieldLook &l : kCustomerFieldLooks)
        if (name == QLatin1String(l.name))
            return &l;
    return nullptr;
}

// The fields of a type, in the order they are read for the save (the tax number last for a company).
QStringList customerSaveOrder(const QString &type)
{
    if (type != QLatin1String("company"))
        return CustomerFormScreen::individualFields();
    QStringList out = CustomerFormScreen::companyFields();
    // companyFields() starts with the tax number because the grid shows it first. `out` is a copy,
    // so moving the entry to the end leaves that shared list as it is.
    out.removeAll(QStringLiteral("inn"));
    out << QStringLiteral("inn");
    return out;
}

} // namespace

CustomerFormScreen::CustomerFormScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("customer-form"));
    m_tabs = new SegmentTabs<QString>({{QStringLiteral("individual"), orv::tr("acc.cust.individual")},
                                       {QStringLiteral("company"), orv::tr("acc.cust.company")}},
                                      m_type, [this](const QString &t) { setType(t); });
    m_tabs->setObjectName(QStringLiteral("cf-type"));
    auto *content = new QWidget;
    auto *column = lay::column(content, Space::kXl);
    column->addWidget(new BackRow, 0, Qt::AlignLeft);
    column->addWidget(new PageHeader(orv::tr("acc.cust.add"), orv::tr("acc.cust.sub"), {m_tabs}));

    auto *inner = new QWidget;
    auto *panelColumn = new QVBoxLayout(inner);
    panelColumn->setContentsMargins(Space::kXxl, Space::kXxl, Space::kXxl, Space::kXxl);
    panelColumn->setSpacing(Space::kXl);
    m_bannerView = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_bannerView->setObjectName(QStringLiteral("cf-error"));
    m_bannerView->hide();
    panelColumn->addWidget(m_bannerView);
    m_grid = new QWidget;
    m_gridLayout = lay::grid(m_grid);
    m_gridLayout->setHorizontalSpacing(Space::kXl);
    m_gridLayout->setVerticalSpacing(14);
    panelColumn->addWidget(m_grid);
    // The number of columns follows the grid's own width.
    m_grid->installEventFilter(this);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Space::kL);
    m_save = Btn::primary(
        orv::tr("btn.save"),
        {.icon = Glyph::Check, .key = QStringLiteral("cf-save"), .onPressed = [this] { save(); }});
    buttons->addWidget(m_save);
    buttons->addWidget(Btn::ghost(
        orv::tr("btn.cancel"),
        {.icon = Glyph::Close, .key = QStringLiteral("cf-cancel"), .onPressed = [this] { cancel(); }}));
    buttons->addStretch(1);
    panelColumn->addLayout(buttons);
    column->addWidget(new Panel(inner));
    column->addStretch(1);

    auto *outer = lay::column(this);
    outer->addWidget(new PageBody(content, true));
    // The button's busy look follows the write alone, so save() and run() do not have to set or
    // reset it on their different exits.
    connect(m_write, &KeyedWrite::changed, this, [this] { m_save->setBusy(m_write->isBusy()); });
    // Comes last because it uses the tabs, the banner, the grid and its layout, all made above.
    rebuild();
}

CustomerFormScreen::~CustomerFormScreen() = default;

QCoro::Task<std::optional<Counterparty>> CustomerFormScreen::open(QWidget *context, Services &services)
{
    auto *page = new CustomerFormScreen(services);
    co_return co_await pushPage<Counterparty>(context, orv::tr("acc.cust.add"), page);
}

// This is also the order of the grid cells, left to right and then down: with three columns,
// "address" at index 6 opens the third row.
const QStringList &CustomerFormScreen::companyFields()
{
    static const QStringList fields{QStringLiteral("inn"),
                                    QStringLiteral("company_name"),
                                    QStringLiteral("director_last_name"),
                                    QStringLiteral("director_first_name"),
                                    QStringLiteral("director_birth_date"),
                                    QStringLiteral("director_position"),
                                    QStringLiteral("address"),
                                    QStringLiteral("phone"),
                                    QStringLiteral("oked"),
                                    QStringLiteral("vat_code"),
                                    QStringLiteral("bank_name"),
                                    QStringLiteral("bank_account"),
                                    QStringLiteral("mfo")};
    return fields;
}

// "phone" and "address" are in companyFields() too, so both types show the same edit and box for
// them.
const QStringList &CustomerFormScreen::individualFields()
{
    static const QStringList fields{QStringLiteral("last_name"), QStringLiteral("first_name"),
                                    QStringLiteral("phone"),     QStringLiteral("pinfl"),
                                    QStringLiteral("address"),   QStringLiteral("email")};
    return fields;
}

// One set serves both types. In this form the answer goes into the FieldBox; save() does not
// consult it, and draft() sends an empty field as an empty string.
bool CustomerFormScreen::isRequired(const QString &field)
{
    static const QSet<QString> required{QStringLiteral("last_name"),
                                        QStringLiteral("first_name"),
                                        QStringLiteral("phone"),
                                        QStringLiteral("company_name"),
                                        QStringLiteral("inn"),
                                        QStringLiteral("director_last_name"),
                                        QStringLiteral("director_first_name"),
                                        QStringLiteral("director_birth_date"),
                                        QStringLiteral("bank_name"),
                                        QStringLiteral("bank_account"),
                                        QStringLiteral("mfo"),
                                        QStringLiteral("address")};
    return required.contains(field);
}

// Hands out the same edit for a name on each call, which is what lets texts outlive rebuilds and
// type changes. The pointer stays the property of the widgets, not of the caller.
QLineEdit *CustomerFormScreen::field(const QString &name)
{
    auto it = m_edits.find(name);
    if (it != m_edits.end())
        return it->second;
    // Owned by the form from the start: a value the registry fills for a field the form does not
    // show stays in a hidden holder until a field box takes its edit over.
    if (!m_spare) {
        m_spare = new QWidget(this);
        m_spare->hide();
    }
    auto *edit = new QLineEdit(m_spare);
    edit->setMinimumHeight(kFieldHeight);
    // The tax-number edit is handed to InnAutofill by rebuild() and gets no object name here.
    if (name != QLatin1String("inn"))
        edit->setObjectName(QStringLiteral("cf-") + name);
    m_edits.emplace(name, edit);
    // An error under a field spoke of the value that was there: it goes once the user changes it.
    connect(edit, &QLineEdit::textEdited, this, [this, name] {
        // textEdited comes from the user's typing and not from setText(), so a registry fill does
        // not pass through here. erase() returns 0 when the field had no error, which spares a
        // rebuild on ordinary keystrokes.
        if (m_errors.erase(name) > 0)
            rebuild();
    });
    return edit;
}

// Makes the box on first use and wraps the edit that field() keeps for the same name. The label
// key is built from the name: "phone" gives "acc.cust.f.phone", so a new field needs a translation
// under that key.
FieldBox *CustomerFormScreen::box(const QString &name)
{
    auto it = m_boxes.find(name);
    if (it != m_boxes.end())
        return it->second;
    auto *b =
        new FieldBox(orv::tr(std::string("acc.cust.f.") + name.toStdString()), field(name), isRequired(name));
    b->setObjectName(QStringLiteral("cf-box-") + name);
    m_boxes.emplace(name, b);
    return b;
}

bool CustomerFormScreen::isBusy() const
{
    return m_write->isBusy();
}

QString CustomerFormScreen::bannerText() const
{
    return m_banner.value_or(QString());
}

// An entry with an empty message still counts as an error, because run() stores one when the
// server names a field without a message. Only a missing entry gives nullopt.
std::optional<QString> CustomerFormScreen::fieldError(const QString &name) const
{
    const auto it = m_errors.find(name);
    return it == m_errors.end() ? std::nullopt : std::optional<QString>(it->second);
}

// Any value other than "company" becomes "individual". Field errors are dropped, while texts,
// locks and the banner stay, so switching back finds the company's data in place.
void CustomerFormScreen::setType(const QString &type)
{
    m_type = type == QLatin1String("company") ? QStringLiteral("company") : QStringLiteral("individual");
    m_errors.clear();
    rebuild();
}

// Brings the widgets in line with the type, banner, errors and locks. Code that changes one of
// these has to call it afterwards. Widgets are made once and reused, so it can run often without
// touching the typed text.
void CustomerFormScreen::rebuild()
{
    m_tabs->setSelected(m_type);
    m_bannerView->setText(bannerText());
    m_bannerView->setVisible(m_banner.has_value());
    const bool company = m_type == QLatin1String("company");
    // The tax-number widget is made on the first switch to company and then kept. Until that
    // switch m_inn is null, which is why its users test it.
    if (company && !m_inn)
        m_inn = new InnAutofill(m_services, field(QStringLiteral("inn")),
                                [this](const std::optional<InnInfo> &info) { onInn(info); });
    if (m_inn)
        m_inn->setError(fieldError(QStringLiteral("inn")));
    const QStringList &names = company ? companyFields() : individualFields();
    for (const QString &name : names) {
        // The tax number has its own widget, whose error was set above, and needs no box.
        if (name == QLatin1String("inn"))
            continue;
        QLineEdit *edit = field(name);
        const bool locked = m_locked.contains(name);
        const std::optional<QString> error = fieldError(name);
        const CustomerFieldLook *look = customerFieldLook(name);
        const QString hint = name == kCustomerBirthDate ? orv::tr("lang.date.hint")
                             : look                     ? QString::fromUtf8(look->hint)
                                                        : QString();
        decorateField(edit, {.hint = hint,
                             .error = error.has_value(),
                             .prefix = look ? std::optional<Glyph>(look->icon) : std::nullopt});
        edit->setReadOnly(locked);
        FieldBox *b = box(name);
        b->setError(error);
        b->setHint(locked ? std::optional<QString>(orv::tr("acc.inn.hint")) : std::nullopt);
    }
    // Zero equals none of the results of columnsFor(), so placeFields() cannot take its early
    // return and lays the fields out again, as a change of type requires.
    m_columns = 0;
    placeFields();
}

// A grid 899 wide gets two columns, 900 gets three and 1250 gets five. Five is also the bound of
// the stretch loop in placeFields(), so a larger result has to be matched there.
int CustomerFormScreen::columnsFor(int width) const
{
    if (width >= 1250)
        return 5;
    if (width >= 900)
        return 3;
    return 2;
}

// Lays out the fields of the current type. It runs from rebuild() and from the grid's resize
// events.
void CustomerFormScreen::placeFields()
{
    // Placing the fields resizes the grid, which asks again: one placement at a time.
    if (m_placing)
        return;
    const QScopedValueRollback<bool> placing(m_placing, true);
    const int columns = columnsFor(m_grid->width());
    const bool company = m_type == QLatin1String("company");
    const QStringList &names = company ? companyFields() : individualFields();
    // Resizes within one width band end here when the grid already holds the whole list, so the
    // fields are not moved for nothing.
    if (columns == m_columns && m_gridLayout->count() == names.size())
        return;
    m_columns = columns;
    // takeAt() gives up the layout item, so it is deleted here, but the widget lives on. It is
    // hidden because it may belong to the other type; the fields still wanted are shown again
    // below.
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->hide();
        delete item;
    }
    // Columns past the current count go back to stretch 0. After a change from five to three,
    // columns 3 and 4 would otherwise keep taking a share of the width.
    for (int c = 0; c < 5; ++c)
        m_gridLayout->setColumnStretch(c, c < columns ? 1 : 0);
    int i = 0;
    for (const QString &name : names) {
        // "inn" occurs only in the company list, and rebuild() makes m_inn before it places that
        // list. The cast gives both branches a common type.
        QWidget *w = name == QLatin1String("inn") ? static_cast<QWidget *>(m_inn) : box(name);
        // With three columns, i = 7 lands in row 2, column 1.
        m_gridLayout->addWidget(w, i / columns, i % columns, Qt::AlignTop);
        w->show();
        ++i;
    }
}

// Only watches the resize: the base class does not consume the event, so the grid still handles
// it.
bool CustomerFormScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::Resize)
        placeFields();
    return QWidget::eventFilter(watched, event);
}

// Reads only the fields of the current type, so text left under the other type is not sent unless
// the name is shared. A field without an edit counts as empty, and a birth date that does not
// parse goes out as typed.
CustomerDraft CustomerFormScreen::draft()
{
    CustomerDraft d;
    d.type = m_type;
    for (const QString &name : customerSaveOrder(m_type)) {
        const auto it = m_edits.find(name);
        QString text = it == m_edits.end() ? QString() : it->second->text();
        // The date is typed as every date is shown (DD.MM.YYYY) and travels as ISO.
        if (name == kCustomerBirthDate)
            if (const std::optional<QDateTime> typed = Fmt::parseDate(text.trimmed()))
                text = Fmt::iso(typed->date());
        d.fields.insert(name, name == QLatin1String("inn") ? taxNumberOf(text) : text);
    }
    // m_verified outlives a switch to individual, so the type is tested as well.
    d.innVerified = m_type == QLatin1String("company") && m_verified;
    return d;
}

// Does nothing while a write is under way. Old messages go before the check, so whatever shows
// afterwards belongs to this attempt.
void CustomerFormScreen::save()
{
    if (m_write->isBusy())
        return;
    m_banner.reset();
    m_errors.clear();
    // A tax number is nine digits: a wrong one is said under the field, never sent.
    if (m_type == QLatin1String("company"))
        if (const std::optional<QString> problem = taxNumberProblem(field(QStringLiteral("inn"))->text())) {
            m_errors[QStringLiteral("inn")] = *problem;
            rebuild();
            return;
        }
    // Takes the old messages off the screen before the request starts. The draft is then passed by
    // value, so typing during the request does not change what is sent.
    rebuild();
    spawn(run(draft()), "create a customer");
}

QCoro::Task<> CustomerFormScreen::run(CustomerDraft draft)
{
    // The form can be destroyed while the request is out. No member may be used after the co_await
    // until this pointer is checked.
    QPointer<CustomerFormScreen> self(this);
    // Lets the lambda capture the API pointer and the draft instead of the form.
    OrvApi *api = m_services.api;
    auto sending = m_write->sendOnce([api, draft] { return api->createCustomer(draft); });
    const WriteAnswer<Counterparty> answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Done && answer.value) {
        Toast::show(this, orv::tr("acc.cust.saved", {{"name", answer.value->name}}));
        // The customer travels as a QVariant, which is why the header declares Counterparty as a
        // metatype.
        closePage(this, QVariant::fromValue(*answer.value));
        co_return;
    }
    // Reached on failure, and also when the write is done but brought no value. The form stays
    // open with its texts for another try.
    m_banner = answer.text();
    // Only the first message of a field is kept. An empty list still marks the field, with an
    // empty text.
    if (answer.error && answer.error->fields)
        for (const auto &[name, messages] : *answer.error->fields)
            m_errors[name] = messages.isEmpty() ? QString() : messages.first();
    rebuild();
}

void CustomerFormScreen::cancel()
{
    closePage(this);
}

// Decides whether an answer is applied at once or after a question. The question needs a registry
// name that is to be locked, a non-empty text that is not already locked, and a difference after
// trimming. An empty optional goes straight on and withdraws the earlier fill.
void CustomerFormScreen::onInn(const std::optional<InnInfo> &info)
{
    const QString name = QStringLiteral("company_name");
    const QString typed = field(name)->text().trimmed();
    const std::optional<QString> found = info ? info->values.value(name) : std::nullopt;
    // A name the user typed is theirs: the registry's replaces it only when they say so.
    if (found && info->locked.contains(name) && !typed.isEmpty() && !m_locked.contains(name) &&
        typed != found->trimmed()) {
        spawn(askName(*info, typed, *found), "ask before replacing a typed name");
        return;
    }
    applyInn(info, false);
}

// The parameters are copies because the coroutine outlives onInn(), whose `info` is a reference.
// Nothing of this answer is applied during the question, so dropping it leaves the fields and
// locks alone.
QCoro::Task<> CustomerFormScreen::askName(InnInfo info, QString typed, QString found)
{
    QPointer<CustomerFormScreen> self(this);
    const std::optional<QString> number = m_inn ? m_inn->handedBack() : std::nullopt;
    auto asking = askReplaceTypedName(this, typed, found);
    const bool replace = co_await std::move(asking);
    // The answer belongs to the number it was found for: a number changed during the question drops it.
    if (!self || !m_inn || m_inn->handedBack() != number)
        co_return;
    applyInn(info, !replace);
}

void CustomerFormScreen::applyInn(const std::optional<InnInfo> &given, bool keepName)
{
    std::optional<InnInfo> info = given;
    // Taking the name out of the locked list keeps the typed text and leaves it editable. The
    // other locked fields are still filled, and the customer still counts as verified.
    if (info && keepName)
        info->locked.removeAll(QStringLiteral("company_name"));
    if (info) {
        for (const QString &name : info->locked)
            if (const std::optional<QString> value = info->values.value(name)) {
                field(name)->setText(customerShownValue(name, *value));
                // A long value shows from its start.
                field(name)->setCursorPosition(0);
            }
        // These two are offers: they fill an empty field and never replace typed text. The company
        // form has no email field, so that value waits in the hidden holder and shows if the type
        // becomes individual.
        for (const QString &name : {QStringLiteral("email"), QStringLiteral("phone")}) {
            const std::optional<QString> value = info->values.value(name);
            if (value && field(name)->text().trimmed().isEmpty())
                field(name)->setText(*value);
        }
        // Replaces the previous set instead of adding to it, so a field that only the earlier
        // number locked becomes editable again.
        m_locked = QSet<QString>(info->locked.begin(), info->locked.end());
        m_verified = true;
    } else {
        // Only locked fields are cleared, so what the user typed elsewhere stays. The tax number
        // is left out because clearing it would wipe the number being edited.
        for (const QString &name : std::as_const(m_locked))
            if (name != QLatin1String("inn"))
                field(name)->clear();
        m_locked.clear();
        m_verified = false;
    }
    rebuild();
}

} // namespace orv
