/*
 * Turns edits of a tax-number field into registry lookups and hands the firm found to the form's
 * callback. Text, cursor and selection signals run changed(), which takes back an answer that no
 * longer fits and starts lookup() once nine digits stand in the field. m_asking holds the number
 * in flight and m_handed the number whose answer the form has; comparing both with the field
 * decides whether to ask, hand over or drop. refresh() draws the line and spinner from m_error,
 * m_busy and m_status, so it has to follow a change to them.
 */
#include "screens/customers/inn_autofill.h"

#include "api/api_error.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/customers/customers_rules.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "widgets/confirm_dialog.h"
#include "widgets/error_text.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/layout_kit.h"
#include "widgets/spinner.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

QString taxNumberOf(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    for (const QChar c : typed)
        if (!c.isSpace())
            out.append(c);
    return out;
}

std::optional<QString> taxNumberProblem(const QString &typed)
{
    const QString number = taxNumberOf(typed);
    if (number.isEmpty())
        return std::nullopt;
    // Compared by range because QChar::isDigit() would also accept digits of other scripts.
    const bool nineDigits =
        number.size() == 9 && std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (nineDigits)
        return std::nullopt;
    return orv::tr("acc.inn.nine");
}

// The strings come by value, so the coroutine owns them while the dialog waits.
QCoro::Task<bool> askReplaceTypedName(QWidget *context, QString typed, QString found)
{
    auto asking = confirmDialog(context, orv::tr("acc.inn.name.title"),
                                orv::tr("acc.inn.name.text", {{"typed", typed}, {"found", found}}),
                                orv::tr("acc.inn.name.replace"));
    co_return co_await std::move(asking);
}

InnAutofill::InnAutofill(Services &services, QLineEdit *edit, OnResult onResult, std::optional<QString> error,
                         QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_edit(edit)
    , m_onResult(std::move(onResult))
    , m_error(std::move(error))
{
    setObjectName(QStringLiteral("inn-autofill"));
    m_edit->setObjectName(QStringLiteral("cf-inn"));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *inner = new QHBoxLayout(m_edit);
    inner->setContentsMargins(0, 0, Space::kL, 0);
    inner->addStretch(1);
    m_spinner = new Spinner(16);
    m_spinner->setObjectName(QStringLiteral("cf-inn-spinner"));
    m_spinner->hide();
    inner->addWidget(m_spinner, 0, Qt::AlignVCenter);

    m_box = new FieldBox(orv::tr("acc.cust.f.inn"), m_edit, true);
    auto *column = lay::column(this);
    column->addWidget(m_box);

    connect(m_edit, &QLineEdit::textChanged, this, &InnAutofill::changed);
    // Cursor and selection moves also run the check, so a number whose lookup failed is asked
    // again when the user moves within the field.
    connect(m_edit, &QLineEdit::cursorPositionChanged, this, &InnAutofill::changed);
    connect(m_edit, &QLineEdit::selectionChanged, this, &InnAutofill::changed);
    refresh();
}

InnAutofill::~InnAutofill() = default;

void InnAutofill::setError(const std::optional<QString> &error)
{
    m_error = error;
    // Remembers which text the error belongs to, so a mere cursor move does not clear it.
    m_errorFor = m_edit->text();
    refresh();
}

QString InnAutofill::shownLine() const
{
    return m_box->shownLine();
}

void InnAutofill::refresh()
{
    decorateField(
        m_edit,
        {.hint = QStringLiteral("123456789"), .error = m_error.has_value(), .prefix = Glyph::DataObject});
    // One line is chosen in the order error, loading, status, none; the spinner follows m_busy
    // alone and turns even under an error.
    if (m_error) {
        m_box->setError(m_error);
    } else {
        m_box->setError(std::nullopt);
        if (m_busy)
            m_box->setHint(orv::tr("acc.inn.loading"));
        else if (!m_status.isEmpty())
            m_box->setHint(m_status);
        else
            m_box->setHint(std::nullopt);
    }
    m_spinner->setVisible(m_busy);
}

void InnAutofill::changed()
{
    const QString digits = asciiDigits(m_edit->text());
    if (m_error && m_edit->text() != m_errorFor && !taxNumberProblem(m_edit->text())) {
        m_error.reset();
        refresh();
        Q_EMIT errorCleared();
    }
    if (m_handed && digits != *m_handed) {
        // Reset before the callback runs, so a form that edits the field from there does not enter
        // this branch again.
        m_handed.reset();
        m_status.clear();
        if (m_onResult) {
            const OnResult call = m_onResult;
            call(std::nullopt);
        }
        refresh();
    }
    if (digits.size() == 9 && digits != m_handed && digits != m_asking)
        spawn(lookup(digits), "look up a tax number");
}

QCoro::Task<> InnAutofill::lookup(QString inn)
{
    // The widget may be destroyed during the wait, so this pointer is checked before a member is
    // touched again.
    QPointer<InnAutofill> self(this);
    // Set before the wait, so a signal arriving meanwhile sees the question is out and does not
    // ask the same number twice.
    m_asking = inn;
    m_busy = true;
    m_status.clear();
    refresh();
    OrvApi *api = m_services.api;
    // Only the newest question may speak, and only while the field still holds its number.
    const auto stale = [this, inn] { return m_asking != inn || asciiDigits(m_edit->text()) != inn; };
    try {
        auto looking = api->lookupInn(inn);
        const InnInfo info = co_await std::move(looking);
        if (!self)
            co_return;
        if (stale()) {
            dropAnswer(inn);
            co_return;
        }
        // The state is settled before the callback, so a form that reads isBusy() or handedBack()
        // there sees a finished lookup.
        m_asking.clear();
        m_handed = inn;
        m_status = orv::tr("acc.inn.filled");
        m_busy = false;
        refresh();
        if (m_onResult) {
            const OnResult call = m_onResult;
            call(info);
        }
        co_return;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        if (stale()) {
            dropAnswer(inn);
            co_return;
        }
        m_status = errorDisplayText(e) + QStringLiteral(" — ") + orv::tr("acc.inn.manual");
    }
    m_asking.clear();
    m_busy = false;
    refresh();
}

void InnAutofill::dropAnswer(const QString &inn)
{
    // Clearing m_asking here would make the newer answer look stale as well and stop its spinner.
    if (m_asking != inn)
        return; // a newer question is out and speaks for the field
    m_asking.clear();
    m_busy = false;
    refresh();
    // The number changed while its answer was on the way: the number standing now gets its own.
    const QString digits = asciiDigits(m_edit->text());
    if (digits.size() == 9 && digits != m_handed)
        spawn(lookup(digits), "look up a tax number");
}

} // namespace orv
