/*
 * Shows and saves the person and the markup for material requests. The first show event starts
 * load(), and until that ends the card holds a loading box; then render() draws the form. Choices
 * live in members, not in the widgets, since render() throws the widgets away and builds them anew
 * after a load, a refused markup and around each save. save() checks the input and hands a copy to
 * runSave(), which sends it and draws the outcome.
 */
#include "screens/settings/assignee_card.h"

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
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

AssigneeCard::AssigneeCard(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("qv-card"));
    m_write = new KeyedWrite(services, this);
    // Only the flag is copied here. The button follows at the next render(), which is why
    // runSave() draws both after starting the write and after its answer.
    connect(m_write, &KeyedWrite::changed, this, [this] { m_busy = m_write->isBusy(); });
    m_body = new QWidget;
    lay::column(m_body);
    auto *column = lay::column(this);
    column->addWidget(new SettingsCard(orv::tr("qv.title"), orv::tr("qv.sub"), m_body));
    render();
}

void AssigneeCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later show events, such as coming back to this page, do not load again and so do not
    // overwrite what the user has entered.
    if (m_started)
        return;
    m_started = true;
    QPointer<AssigneeCard> self(this);
    // The load starts from the event loop, after this show event has been handled.
    QTimer::singleShot(0, this, [self] {
        if (self)
            spawn(self->load(), "load the material-request configuration");
    });
}

// Changes the stored choice without redrawing; the select field shows it at the next render(),
// while save() sends it at once.
void AssigneeCard::setAssignee(std::optional<qint64> id)
{
    m_assignee = id;
}

// Fetches the configuration and fills the form's members from it. A missing token or a failed call
// leaves the defaults and sets a message; in both cases m_loaded ends the loading box.
QCoro::Task<> AssigneeCard::load()
{
    QPointer<AssigneeCard> self(this);
    OrvApi *api = m_services.api;
    const std::optional<QString> &token = api->token();
    if (!token || token->isEmpty()) {
        m_message = orv::tr("qv.loadFailed");
        m_loaded = true;
        render();
        co_return;
    }
    std::optional<MaterialRequestConfig> config;
    try {
        config = co_await api->materialRequestConfig();
    } catch (...) {
    }
    // The card may have been destroyed during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    if (config) {
        m_config = *config;
        m_assignee = m_config.assigneeId;
        // No markup field exists before the first load ends, so the render() below cannot replace
        // this text with an older one from the field.
        m_markupText = m_config.markupText.isEmpty() ? QStringLiteral("10") : m_config.markupText;
    } else {
        m_message = orv::tr("qv.loadFailed");
    }
    m_loaded = true;
    render();
}

// Refuses to run before the load has ended or while a write is under way. The markup is read from
// the field if there is one, and text that does not parse stops the save with an error under the
// field.
void AssigneeCard::save()
{
    if (m_busy || !m_loaded)
        return;
    if (m_markup)
        m_markupText = m_markup->text();
    const std::optional<double> markup = parseMarkupPercent(m_markupText);
    if (!markup) {
        m_markupError = orv::tr("qv.markupBad");
        render();
        return;
    }
    MaterialConfigChange change;
    change.assigneeId = m_assignee;
    change.markupPercent = *markup;
    spawn(runSave(change), "save the material-request configuration");
}

// The change is taken by value, so the request keeps what was entered at the press even if the
// form is edited during the wait.
QCoro::Task<> AssigneeCard::runSave(MaterialConfigChange change)
{
    QPointer<AssigneeCard> self(this);
    m_message.clear();
    OrvApi *api = m_services.api;
    auto sending = m_write->sendOnce([api, change] { return api->saveMaterialRequestConfig(change); });
    // Drawn after the write has started and before its answer is awaited, so the button shows as
    // busy and the old message is gone.
    render();
    const auto answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    m_message = answer.end == WriteEnd::Done ? orv::tr("qv.saved") : answer.text();
    render();
}

void AssigneeCard::render()
{
    // The typed text is rescued before lay::clear() removes the field; without this, a redraw
    // would put back the text of the previous one.
    if (m_markup)
        m_markupText = m_markup->text();
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    lay::clear(column);
    if (!m_loaded) {
        column->addWidget(new LoadingBox(80));
        return;
    }
    QPointer<AssigneeCard> self(this);
    SelectField<qint64>::Options options;
    // The id -1 stands for nobody, and the handler below turns any negative id back into an empty
    // assignee.
    options.push_back({-1, orv::tr("qv.none")});
    bool listed = false;
    for (const MaterialCandidate &c : m_config.candidates) {
        options.push_back({c.id, c.name});
        listed = listed || (m_assignee && c.id == *m_assignee);
    }
    // A stored person no longer among the candidates is still shown, so a save does not drop them
    // unnoticed.
    if (m_assignee && !listed)
        options.push_back({*m_assignee, QStringLiteral("#") + QString::number(*m_assignee)});
    auto *who = new SelectField<qint64>(m_assignee.value_or(-1), options, [self](const qint64 &id) {
        if (self)
            self->m_assignee = id < 0 ? std::nullopt : std::optional<qint64>(id);
    });
    who->setObjectName(QStringLiteral("qv-assignee"));
    who->setMinimumWidth(260);

    auto *markup = new QLineEdit(m_markupText);
    markup->setObjectName(QStringLiteral("qv-markup"));
    markup->setFixedWidth(160);
    markup->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Only what can become a percentage is typed at all ("-" and letters are refused as they come);
    // a number out of range is said under the field while typing.
    static const QRegularExpression typing(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{0,4}([.,][0-9]{0,4})?")));
    // "12,5" and "12." can both be typed, while a fifth digit before the separator, as in "12345",
    // is refused.
    markup->setValidator(new QRegularExpressionValidator(typing, markup));
    decorateSettingsField(markup);
    m_markup = markup;

    auto *row = new QHBoxLayout;
    row->setSpacing(Space::kXl);
    row->addWidget(new FieldBox(orv::tr("qv.who"), who));
    auto *markupBox = new FieldBox(orv::tr("qv.markup"), markup);
    markupBox->setObjectName(QStringLiteral("qv-markup-box"));
    markupBox->setError(m_markupError);
    row->addWidget(markupBox);
    // Updates the box directly instead of calling render(), which would replace the field under
    // the cursor. An emptied field shows no error while typing.
    connect(markup, &QLineEdit::textEdited, markupBox, [self, markupBox](const QString &text) {
        if (!self)
            return;
        self->m_markupError = text.isEmpty() || parseMarkupPercent(text) ? std::nullopt
                                                                         : std::optional<QString>(orv::tr("qv.markupBad"));
        markupBox->setError(self->m_markupError);
    });
    row->addStretch(1);
    column->addLayout(row);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(Space::kL);
    // Left empty while a write is running, so the button then has no handler at all.
    std::function<void()> onSave;
    if (!m_busy)
        onSave = [self] {
            if (self)
                self->save();
        };
    footer->addWidget(Btn::primary(orv::tr("qv.save"), {.busy = m_busy, .key = QStringLiteral("qv-save"), .onPressed = onSave}));
    auto *message = new PlainLabel(m_message, Tx::bodyMuted());
    message->setObjectName(QStringLiteral("qv-message"));
    message->setVisible(!m_message.isEmpty());
    footer->addWidget(message, 1);
    column->addLayout(footer);
}

} // namespace orv
