/*
 * Shows and edits how one employee is paid, and takes a bonus or penalty for one payroll row; both
 * go out as requests through a KeyedWrite. The settings panel keeps its state in members and
 * rebuilds its widgets in render(), so each change of state ends with that call. The bonus page
 * builds its widgets once and only switches their state in sync(). In both, save() checks the
 * input and spawns run(), which names the scope, sends, waits and then handles the answer. After
 * each wait a QPointer tells whether the widget still exists.
 */
#include "screens/payroll/salary_settings.h"

#include "api/api_error.h"
#include "api/enum_codes.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/money_line_edit.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// An amount in whole soʻm, halves away from zero.
Money salaryWholeSom(const Money &m)
{
    // The rounding works on the absolute value, so the sign is put back afterwards. For -1234.50
    // soʻm it gives 1235, then 123500 in minor units, then -123500.
    const BigInt whole = m.roundedSomAbs() * 100;
    return Money::fromMinor(m.isNegative() ? BigInt(-whole) : whole);
}

// One radio-style choice of a salary type; the whole row takes the click.
class TypeOption final : public QWidget
{
public:
    TypeOption(const QString &label, bool selected, std::function<void()> onTap)
        : m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
        auto *row = new QHBoxLayout(this);
        // The left margin of 28 leaves room for the ring, which paintEvent() draws between x = 4
        // and x = 20.
        row->setContentsMargins(28, 0, 0, 0);
        row->addWidget(new TextLine(label, selected ? Tx::bodyStrong() : Tx::body()), 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 16 pixel ring centred on the height: in a row 32 high it spans y = 8 to y = 24.
        const QRectF ring(4, height() / 2.0 - 8, 16, 16);
        p.setPen(QPen(m_selected ? Pal::accent() : Pal::faint(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(Pal::accent());
            // Taking 4 off each side of the 16 pixel ring leaves a dot 8 pixels wide in its
            // middle.
            p.drawEllipse(ring.adjusted(4, 4, -4, -4));
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_onTap) {
            // The tap ends in render(), which clears the body this row sits in. The local copy
            // keeps the closure alive while it runs, even if the widget and its m_onTap go away
            // meanwhile.
            const auto tap = m_onTap;
            tap();
        }
    }

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

} // namespace

SalarySettingsPanel::SalarySettingsPanel(Services &services, qint64 employeeId, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_employeeId(employeeId)
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("salary-settings-") + QString::number(employeeId));
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, Space::kXl);
    column->setSpacing(0);
    // This box and m_body stay for the life of the panel; render() only replaces what is inside
    // them.
    m_editButtonBox = new QWidget;
    lay::row(m_editButtonBox);
    column->addWidget(new PanelHeader(orv::tr("acc.sal.settings"), orv::tr("acc.sal.settings.sub"), m_editButtonBox));
    auto *body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(Space::kXxl, Space::kXs, Space::kXxl, 0);
    m_body->setSpacing(10);
    column->addWidget(body);
    auto *outer = lay::column(this);
    outer->addWidget(new Panel(box));
    // Neither settings nor an error exist yet, so this first call shows the loading box.
    render();
}

void SalarySettingsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The request goes out on the first show, so a panel that is never shown asks the server for
    // nothing. Later shows return here, and a fresh load then comes from run() or from a direct
    // call of load().
    if (m_started)
        return;
    m_started = true;
    spawn(load(), "load the salary settings");
}

QCoro::Task<> SalarySettingsPanel::load()
{
    // The panel can be destroyed while the request is under way. Its members may be touched after
    // the co_await only when this pointer is still set.
    QPointer<SalarySettingsPanel> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = m_employeeId;
    try {
        SalarySettings s = co_await api->salarySettings(id);
        if (!self)
            co_return;
        m_settings = std::move(s);
        // A good answer clears an earlier error, so the two members do not contradict each other.
        m_loadError = nullptr;
    } catch (...) {
        if (!self)
            co_return;
        // m_settings is left as it was. After a failed reload the last known settings therefore
        // stay on screen, because render() looks at the error only when there are no settings at
        // all. The exception is kept whole and turned into text there.
        m_loadError = std::current_exception();
    }
    // Typed text lives in members rather than in the widgets, so an open editor keeps its input
    // through this rebuild.
    render();
}

QString SalarySettingsPanel::fieldText() const
{
    // The monthly and the piece type share m_amountText, while a percent has its own text because
    // it is read by different rules.
    return m_type == SalaryType::Percent ? m_percentText : m_amountText;
}

void SalarySettingsPanel::setFieldText(const QString &text)
{
    if (m_type == SalaryType::Percent)
        m_percentText = text;
    else
        m_amountText = text;
}

bool SalarySettingsPanel::isBusy() const
{
    return m_write->isBusy();
}

const KeyedWrite &SalarySettingsPanel::keyedWrite() const
{
    return *m_write;
}

void SalarySettingsPanel::startEdit()
{
    // The editor starts from the loaded settings, so it cannot open before they exist. It also
    // stays closed while the write holds its inputs locked, since the typed value must not change
    // then.
    if (!m_settings || m_write->inputsLocked())
        return;
    m_editing = true;
    // Opening the editor ends the notice about the previous request.
    m_sent = false;
    m_error.reset();
    // The type has to be set before fill(), which picks the stored value by m_type.
    m_type = m_settings->salaryType;
    fill();
    render();
}

void SalarySettingsPanel::fill()
{
    if (!m_settings)
        return;
    if (m_type == SalaryType::Percent) {
        const std::optional<DecimalNumber> &v = m_settings->salaryPercent;
        // A type that has no stored value yet starts with an empty field rather than a zero. The
        // text of the other kind is not touched.
        m_percentText = v ? salaryNum(*v) : QString();
    } else {
        const std::optional<Money> &v =
            m_type == SalaryType::Piece ? m_settings->pieceRate : m_settings->baseSalary;
        // The field shows whole soʻm, the tiyin rounded half away from zero.
        m_amountText = v ? Fmt::amount(salaryWholeSom(*v)) : QString();
    }
}

void SalarySettingsPanel::chooseType(SalaryType type)
{
    // A locked write belongs to the type and value already sent, so the choice must not move under
    // it.
    if (m_write->inputsLocked())
        return;
    m_type = type;
    m_error.reset();
    // The field takes the stored value of the newly chosen type. Going from monthly to piece, for
    // example, overwrites the shared amount text with the piece rate, so a monthly salary is not
    // sent as a rate by mistake.
    if (m_settings)
        fill();
    render();
}

std::optional<DecimalNumber> SalarySettingsPanel::value() const
{
    if (m_type == SalaryType::Percent) {
        QString text = m_percentText.trimmed();
        // A decimal comma is accepted as well as a point: "12,5" becomes "12.5" before it is
        // handed on as a JSON string to the shared number rule.
        text.replace(u',', u'.');
        return salaryNumber(Json(text.toStdString()));
    }
    const std::optional<Money> m = MoneyInputFormatter::parse(m_amountText);
    // An amount that does not parse gives no value, which save() reports as an error at the field.
    if (!m)
        return std::nullopt;
    return DecimalNumber::of(*m);
}

void SalarySettingsPanel::closeEditor()
{
    // While a request is being sent the editor stays open, so its answer has a place to be shown.
    if (m_write->isBusy())
        return;
    m_editing = false;
    render();
}

void SalarySettingsPanel::save()
{
    // The Enter key in the field calls this as well as the button, so the busy check is needed
    // here and not just on the button.
    if (m_write->isBusy() || !m_editing)
        return;
    const std::optional<DecimalNumber> v = value();
    // Zero passes; a missing or negative value does not. The test for a missing value comes first
    // because the checks after it read the optional.
    if (!v || v->isNegative()) {
        m_error = orv::tr("acc.sal.err.amount");
        render();
        return;
    }
    // The limit itself is allowed: 100 goes through and 100.5 is refused. The other two types have
    // no upper limit here.
    if (m_type == SalaryType::Percent && *v > DecimalNumber(100)) {
        m_error = orv::tr("acc.sal.err.percent");
        render();
        return;
    }
    // The payload joins the type's code and the value with an equals sign, so it differs whenever
    // either of them does. The code comes as a view, which need not end in a null, hence the
    // explicit length.
    const QString payload = QString::fromLatin1(codeView(m_type).data(), qsizetype(codeView(m_type).size())) +
                            u'=' + v->toString();
    // Type and value are passed by value, so the coroutine works with what was checked here even
    // if the members change while it waits.
    spawn(run(m_type, *v, payload), "request a salary change");
}

QCoro::Task<> SalarySettingsPanel::run(SalaryType type, DecimalNumber value, QString payload)
{
    QPointer<SalarySettingsPanel> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = m_employeeId;
    // The closure captures plain values and the API pointer but not the panel, so making the call
    // does not depend on the panel still being there.
    auto call = [api, id, type, value](WriteKey key) { return api->sendSalarySettingsRequest(id, type, value, std::move(key)); };
    // A request whose answer was lost stays held for this employee past the panel and a restart: the
    // server files each request it gets, and an approval of a second one would change the salary again.
    m_write->setScope(QStringLiteral("salary.settings:") + QString::number(id));
    // The amount is given only for the types that are sums of money; a percent has none, so its
    // description goes without.
    m_write->describe(orv::tr("acc.sal.settings"),
                      type == SalaryType::Percent ? std::nullopt : std::optional<Money>(value.toMoney()));
    // A QCoro task starts when it is called and runs up to its first suspension. Keeping it in a
    // local lets render() below draw the state of the started write before this coroutine waits
    // for the answer.
    auto sending = m_write->send(std::move(payload), std::move(call));
    m_error.reset();
    render();
    const auto answer = co_await std::move(sending);
    // A skipped send leaves the screen as it is. The check of self has to come first, as
    // everything below touches members.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Done) {
        Toast::show(this, orv::tr("acc.sal.sent"), Tone::Info);
        m_editing = false;
        m_sent = true;
        // The editor closes and the notice appears at once, without waiting for the reload below.
        // That reload then fetches the settings again, so the new request can show up as pending.
        render();
        co_await load();
        co_return;
    }
    // A refusal of the amount is told at the amount; every other end (a lost answer above all: the request
    // may be filed, and only the same send under its key finds out) in the one text of that end.
    const QString amountField =
        QString::fromLatin1(salaryAmountKey(type).data(), qsizetype(salaryAmountKey(type).size()));
    // The field's own message is looked up only for a refusal that carries an error. In the other
    // cases the optional stays empty and the general text of the answer is used.
    const std::optional<QString> onAmount =
        answer.end == WriteEnd::Refused && answer.error ? answer.error->fieldError(amountField) : std::nullopt;
    m_error = onAmount ? *onAmount : answer.text();
    // m_editing is still true, so the editor comes back with the typed value and the message at
    // the field.
    render();
}

void SalarySettingsPanel::render()
{
    // Rebuilds the whole panel from the members. It can run inside a click on one of the widgets
    // it removes, for instance when the edit button calls startEdit(), so nothing here may rely on
    // the old widgets.
    lay::clear(m_editButtonBox->layout(), {.detach = true});
    if (m_settings && !m_editing)
        m_editButtonBox->layout()->addWidget(Btn::secondary(orv::tr("acc.sal.edit"),
                                                            {.dense = true,
                                                             .icon = Glyph::ArrowForward,
                                                             .key = QStringLiteral("salary-settings-edit"),
                                                             .onPressed = [this] { startEdit(); }}));
    lay::clear(m_body, {.detach = true});
    if (!m_settings) {
        if (m_loadError) {
            QString text;
            try {
                // Rethrowing is how a stored exception_ptr is told apart by type. The ApiError
                // handler stands before the general one so that it gets the first chance, and an
                // exception of an unrelated type leaves the text empty.
                std::rethrow_exception(m_loadError);
            } catch (const ApiError &e) {
                text = errorDisplayText(e);
            } catch (const std::exception &e) {
                text = QString::fromUtf8(e.what());
            } catch (...) {
            }
            auto *banner = new InfoBanner(text, Tone::Danger, Glyph::ErrorCircle);
            banner->setObjectName(QStringLiteral("salary-settings-error"));
            m_body->addWidget(banner);
        } else {
            m_body->addWidget(new LoadingBox(60));
        }
        // Everything below reads the settings, so without them the panel ends with the banner or
        // the loading box.
        return;
    }
    const SalarySettings &s = *m_settings;
    auto *currentRow = new QWidget;
    auto *h = lay::row(currentRow, 10);
    // This line shows the type and value in force now, not the type chosen in the editor.
    auto *current = new TextLine(
        orv::tr("acc.sal.current", {{"value", salaryValueText(s.salaryType, s.valueOf(s.salaryType))}}),
        Tx::bodyStrong());
    current->setObjectName(QStringLiteral("salary-settings-current"));
    h->addWidget(current);
    if (s.pending) {
        auto *pill = new StatusPill(orv::tr("acc.sal.pending"), Tone::Warning, false, true);
        pill->setObjectName(QStringLiteral("salary-settings-pending"));
        h->addWidget(pill);
    }
    h->addStretch(1);
    m_body->addWidget(currentRow);
    if (s.pending) {
        // A request on this panel concerns settings, so its values are worded with the bonus flag
        // off. The date is added after a dot only when the request has one.
        QString line = orv::tr("acc.sal.pending.values", {{"value", salaryValuesText(s.pending->newValues, false)}});
        if (s.pending->createdAt)
            line += QStringLiteral(" · ") + orv::tr("acc.sal.pending.since", {{"date", Fmt::date(*s.pending->createdAt)}});
        auto *pending = new PlainLabel(line, Tx::body().withColor(toneText(Tone::Warning)));
        pending->setObjectName(QStringLiteral("salary-settings-pending-values"));
        pending->setWordWrap(true);
        m_body->addWidget(pending);
    }
    // The notice hides while the editor is open and lasts until startEdit() clears the flag.
    if (m_sent && !m_editing) {
        auto *sent = new InfoBanner(orv::tr("acc.sal.sent"), Tone::Info, Glyph::InfoCircle);
        sent->setObjectName(QStringLiteral("salary-settings-sent"));
        m_body->addWidget(sent);
    }
    if (!m_editing)
        return;
    for (SalaryType t : {SalaryType::Monthly, SalaryType::Piece, SalaryType::Percent}) {
        // An option's selected state is fixed when it is built, so chooseType() moves the mark by
        // rendering all of them again.
        auto *option = new TypeOption(salaryTypeLabel(t), t == m_type, [this, t] { chooseType(t); });
        option->setObjectName(QStringLiteral("salary-type-") + QString::fromLatin1(codeView(t).data(), qsizetype(codeView(t).size())));
        m_body->addWidget(option);
    }
    QWidget *field = nullptr;
    if (m_type == SalaryType::Percent) {
        auto *edit = new QLineEdit(m_percentText);
        // The validator limits the characters only. Whether the text reads as a number is decided
        // in value().
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), edit));
        edit->setPlaceholderText(QStringLiteral("%"));
        // Each edit is copied into the member, because this line edit is thrown away at the next
        // render().
        connect(edit, &QLineEdit::textEdited, this, [this](const QString &t) { m_percentText = t; });
        connect(edit, &QLineEdit::returnPressed, this, [this] { save(); });
        auto *wrap = new QWidget;
        auto *row = lay::row(wrap);
        row->addWidget(edit, 1);
        row->addWidget(new TextLine(QStringLiteral("%"), Tx::bodyMuted()));
        // The percent and the money input carry the same object name; just one of them is built
        // per render, so the name stays unique within the panel.
        edit->setObjectName(QStringLiteral("salary-amount"));
        field = wrap;
    } else {
        auto *money = new MoneyField({.onSubmitted = [this](const QString &) { save(); },
                                      .onChanged = [this](const QString &t) { m_amountText = t; }});
        money->setText(m_amountText);
        money->setObjectName(QStringLiteral("salary-amount"));
        field = money;
    }
    const std::string typeCode(codeView(m_type));
    // The label key ends in the code of the chosen type, so each type needs its own text under
    // that prefix. The box also shows m_error, which is why save() and run() render after setting
    // it.
    auto *fieldBox = new FieldBox(orv::tr("acc.sal.f." + typeCode), field, true, m_error);
    fieldBox->setFixedWidth(320);
    // The field follows inputsLocked(), while the two buttons follow isBusy(). A write that is
    // locked but no longer busy can thus be sent again with the same value, and the value itself
    // cannot be edited.
    fieldBox->setEnabled(!m_write->inputsLocked());
    m_body->addWidget(fieldBox);
    auto *buttons = new QWidget;
    auto *b = lay::row(buttons, Space::kM);
    b->addWidget(Btn::primary(orv::tr("acc.sal.save"), {.busy = m_write->isBusy(),
                                                        .icon = Glyph::ArrowForward,
                                                        .key = QStringLiteral("salary-settings-save"),
                                                        .onPressed = [this] { save(); }}));
    auto *reset = Btn::secondary(orv::tr("acc.sal.reset"), {.key = QStringLiteral("salary-settings-reset"),
                                                            .onPressed = [this] { closeEditor(); }});
    reset->setEnabled(!m_write->isBusy());
    b->addWidget(reset);
    b->addStretch(1);
    m_body->addWidget(buttons);
}

SalaryBonusScreen::SalaryBonusScreen(Services &services, PayrollRow row, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_row(std::move(row))
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("salary-bonus-page"));
    auto *header = new PageHeader(orv::tr("acc.bonus.title"),
                                  orv::tr("acc.bonus.sub", {{"employee", m_row.employee.name},
                                                            {"month", Fmt::monthYear(m_row.year, m_row.month)}}));
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(Space::kXxl, Space::kXxl, Space::kXxl, Space::kXxl);
    column->setSpacing(14);
    column->addWidget(new InfoBanner(orv::tr("acc.bonus.hint"), Tone::Info, Glyph::InfoCircle));
    auto *fields = new QWidget;
    auto *h = lay::row(fields, Space::kL);
    m_bonus = new MoneyField({.autofocus = true});
    m_bonus->setObjectName(QStringLiteral("salary-bonus"));
    h->addWidget(new FieldBox(orv::tr("acc.bonus.bonus"), m_bonus), 1);
    // Enter in the second field sends the form, through the same save() as the button.
    m_penalty = new MoneyField({.onSubmitted = [this](const QString &) { save(); }});
    m_penalty->setObjectName(QStringLiteral("salary-penalty"));
    h->addWidget(new FieldBox(orv::tr("acc.bonus.penalty"), m_penalty), 1);
    column->addWidget(fields);
    m_error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_error->setObjectName(QStringLiteral("salary-bonus-error"));
    // The banner starts hidden, and errorText() reads that as no error.
    m_error->hide();
    column->addWidget(m_error);
    auto *buttons = new QWidget;
    auto *b = lay::row(buttons, Space::kM);
    m_save = Btn::primary(orv::tr("acc.bonus.save"), {.icon = Glyph::ArrowForward,
                                                      .key = QStringLiteral("salary-bonus-save"),
                                                      .onPressed = [this] { save(); }});
    m_cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("salary-bonus-cancel"),
                                                      .onPressed = [this] { cancel(); }});
    b->addWidget(m_save);
    b->addWidget(m_cancel);
    b->addStretch(1);
    column->addWidget(buttons);
    auto *panel = new Panel(form);
    panel->setObjectName(QStringLiteral("salary-bonus-form"));
    panel->setFixedWidth(560);

    auto *content = new QWidget;
    auto *contentColumn = lay::column(content);
    // The panel has a fixed width, so it is aligned left instead of being centred in a wide
    // window; the stretch below keeps it at the top.
    contentColumn->addWidget(panel, 0, Qt::AlignLeft);
    contentColumn->addStretch(1);
    auto *scroll = lay::scrollArea(content);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    outer->setSpacing(Space::kXl);
    outer->addWidget(header);
    outer->addWidget(scroll, 1);
}

QString SalaryBonusScreen::errorText() const
{
    // isHidden() reports an explicit hide, unlike isVisible(), which is also false while the page
    // itself is not on screen. The text can therefore be read before the page is shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

bool SalaryBonusScreen::isBusy() const
{
    return m_write->isBusy();
}

const KeyedWrite &SalaryBonusScreen::keyedWrite() const
{
    return *m_write;
}

void SalaryBonusScreen::sync()
{
    m_save->setBusy(m_write->isBusy());
    m_cancel->setEnabled(!m_write->isBusy());
    // As in the settings panel, the inputs follow the lock and the buttons the busy state, so an
    // unchanged request can be sent again.
    const bool editable = !m_write->inputsLocked();
    m_bonus->setEnabled(editable);
    m_penalty->setEnabled(editable);
}

void SalaryBonusScreen::cancel()
{
    if (m_write->isBusy())
        return;
    // Closing by hand passes false; run() passes true once the request is done.
    closePage(this, false);
}

void SalaryBonusScreen::save()
{
    if (m_write->isBusy())
        return;
    const std::optional<Money> bonus = MoneyInputFormatter::parse(m_bonus->text());
    const std::optional<Money> penalty = MoneyInputFormatter::parse(m_penalty->text());
    // One value of the two is enough, and neither may be negative. The one that gave no value goes
    // on as an empty optional, not as zero.
    if ((!bonus && !penalty) || (bonus && bonus->isNegative()) || (penalty && penalty->isNegative())) {
        m_error->setText(orv::tr("acc.bonus.err"));
        m_error->show();
        return;
    }
    // The bar keeps the two values apart: a bonus alone ends with it and a penalty alone begins
    // with it, so equal sums in different fields give different payloads.
    const QString payload = (bonus ? bonus->toDecimalString() : QString()) + u'|' +
                            (penalty ? penalty->toDecimalString() : QString());
    spawn(run(bonus, penalty, payload), "request a bonus");
}

QCoro::Task<> SalaryBonusScreen::run(std::optional<Money> bonus, std::optional<Money> penalty, QString payload)
{
    QPointer<SalaryBonusScreen> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = m_row.salaryId;
    // Both optionals are captured by copy, so the request does not read the fields again.
    auto call = [api, id, bonus, penalty](WriteKey key) { return api->sendSalaryBonusRequest(id, bonus, penalty, std::move(key)); };
    // Held for this month's salary past the page and a restart, as the settings request: a bonus filed
    // twice and approved twice is paid twice.
    m_write->setScope(QStringLiteral("salary.bonus:") + QString::number(id));
    // The description has room for one amount: the bonus when there is one, otherwise the penalty.
    m_write->describe(orv::tr("acc.bonus.title") + QStringLiteral(" · ") +
                          orv::tr("acc.bonus.sub", {{"employee", m_row.employee.name},
                                                    {"month", Fmt::monthYear(m_row.year, m_row.month)}}),
                      bonus ? bonus : penalty);
    auto sending = m_write->send(std::move(payload), std::move(call));
    // An old error goes away once the new send has started, and sync() then brings the buttons and
    // fields in line with the state of the write.
    m_error->hide();
    sync();
    const auto answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Done) {
        closePage(this, true);
        co_return;
    }
    QString text = answer.text();
    if (answer.error) {
        // A message about the bonus wins over one about the penalty, as there is a single banner
        // for both. Without either, the general text of the answer stays.
        if (auto f = answer.error->fieldError(QStringLiteral("bonus")))
            text = *f;
        else if (auto p = answer.error->fieldError(QStringLiteral("penalty")))
            text = *p;
    }
    m_error->setText(text);
    m_error->show();
    // The write has ended, so the buttons are brought back; the fields open again only if the
    // write no longer locks them.
    sync();
}

} // namespace orv
