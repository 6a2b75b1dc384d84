/*
 * Shows which security set-up steps are still open for the signed-in user and asks the session
 * again on demand. All changing parts go through render(), which reads the session's capabilities
 * together with the screen's own m_checking, m_error and m_stillMissing. recheck() sets those
 * fields, renders, awaits the session and renders once more with the outcome. Code that changes
 * one of these fields must call render() for it to be seen.
 */
#include "app/zarvi_setup_screen.h"

#include "api/api_error.h"
#include "app/auth_glyphs.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orv {

// One line of the checklist: a mark, the label, and the state in its tone.
class CheckItem final : public QWidget
{
public:
    // The mark starts as done and the state text empty, so setDone() must be called before the
    // item tells the truth; the screen's first render() does that.
    CheckItem(const QString &key, const QString &label)
        : m_mark(new GlyphView(glyphPainter(Glyph::CheckCircle), toneStrong(Tone::Success), 20))
        , m_state(new PlainLabel(QString(), Tx::body()))
    {
        setObjectName(QStringLiteral("zarvi-item-") + key);
        auto *row = lay::row(this, Space::kM);
        row->addWidget(m_mark);
        auto *name = new PlainLabel(label, Tx::bodyStrong());
        name->setWordWrap(false);
        row->addWidget(name, 1);
        m_state->setObjectName(QStringLiteral("zarvi-state-") + key);
        m_state->setWordWrap(false);
        row->addWidget(m_state);
    }

    // Mark, colour and wording change together, so the state can be read without relying on
    // colour.
    void setDone(bool done)
    {
        const Tone tone = done ? Tone::Success : Tone::Warning;
        m_mark->setGlyph(done ? glyphPainter(Glyph::CheckCircle) : glyphPainter(AuthGlyph::CircleEmpty));
        m_mark->setColor(toneStrong(tone));
        m_state->setText(orv::tr(done ? "acc.zarvi.done" : "acc.zarvi.notDone"));
        m_state->setTextStyle(Tx::body().withColor(toneText(tone)));
    }

private:
    GlyphView *m_mark;
    PlainLabel *m_state;
};


ZarviSetupScreen::ZarviSetupScreen(Services &services, QWidget *parent)
    : StageScreen(services, 480, parent)
    , m_errorLine(new ErrorLine)
    , m_recheck(Btn::primary(orv::tr("acc.zarvi.recheck"), {.icon = Glyph::Refresh, .key = QStringLiteral("zarvi-recheck")}))
    , m_logout(Btn::ghost(orv::tr("acc.zarvi.logout"), {.key = QStringLiteral("zarvi-logout")}))
{
    setObjectName(QStringLiteral("zarvi-setup-screen"));
    SessionController *session = services.session;
    QVBoxLayout *col = column();
    col->addWidget(new GlyphBadge(glyphPainter(AuthGlyph::Smartphone), Tone::Warning, 48), 0, Qt::AlignHCenter);
    auto *title = new PlainLabel(orv::tr("acc.zarvi.title"), Tx::pageTitle());
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    auto *text = new PlainLabel(orv::tr("acc.zarvi.text"), Tx::bodyStrong());
    text->setAlignment(Qt::AlignHCenter);
    col->addWidget(text);

    m_pinItem = new CheckItem(QStringLiteral("pin"), orv::tr("acc.zarvi.pin"));
    m_faceItem = new CheckItem(QStringLiteral("face"), orv::tr("acc.zarvi.face"));
    col->addWidget(m_pinItem);
    col->addWidget(m_faceItem);
    if (session->user()) {
        auto *user = new PlainLabel(orv::tr("acc.zarvi.user", {{QStringLiteral("name"), session->user()->fullName}}),
                                    Tx::bodyMuted());
        user->setObjectName(QStringLiteral("zarvi-user"));
        col->addWidget(user);
    }
    col->addWidget(m_errorLine);
    m_recheck->setOnPressed([this] { spawn(recheck(), "security recheck"); });
    col->addWidget(m_recheck);
    // Captures the session pointer alone, so the handler does not use the screen while logging
    // out.
    m_logout->setOnPressed([session] { session->logout(); });
    col->addWidget(m_logout);
    col->addWidget(makeVersionFooter());
    // Must stay last: render() dereferences both check items, which are assigned in this body and
    // not in the initialiser list.
    render();
}

void ZarviSetupScreen::render()
{
    // The checklist follows the capabilities of the last recheck.
    SessionController *session = services().session;
    const Capabilities &caps = session->caps();
    m_pinItem->setVisible(caps.security.zarvi());
    m_pinItem->setDone(caps.pinSet);
    // The face item appears when the face is required or when the session reports it missing. With
    // faceRequired false and the face missing it is therefore shown, marked as not done.
    m_faceItem->setVisible(caps.security.faceRequired || session->zarviFaceMissing());
    m_faceItem->setDone(!session->zarviFaceMissing());
    const bool show = m_stillMissing || m_error.has_value();
    m_errorLine->setVisible(show);
    // An error takes the place of the still-missing text. When neither applies the line holds that
    // text too, but stays hidden.
    m_errorLine->setText(m_error.value_or(orv::tr("acc.zarvi.still")));
    m_recheck->setBusy(m_checking);
    m_logout->setEnabled(!m_checking);
}

// A second call during a running check returns at once. The previous outcome is cleared before the
// wait, so the user sees only the result of the latest check.
QCoro::Task<> ZarviSetupScreen::recheck()
{
    if (m_checking)
        co_return;
    m_checking = true;
    m_error.reset();
    m_stillMissing = false;
    render();
    QPointer<ZarviSetupScreen> self(this);
    SessionController &session = *services().session;
    bool missing = false;
    std::optional<QString> failure;
    try {
        missing = co_await session.recheckSecurity();
    } catch (const ApiError &e) {
        // On a refusal missing keeps its false, so the screen shows the error and does not claim
        // that steps are still open.
        failure = errorDisplayText(e);
    }
    // The screen may have been destroyed during the await, for instance when the session moves on;
    // its fields are written only if it still exists.
    if (!self)
        co_return;
    m_stillMissing = missing;
    m_error = failure;
    m_checking = false;
    render();
}

} // namespace orv
