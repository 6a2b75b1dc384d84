#include "app/zarvi_setup_screen.h"

#include "api/api_error.h"
#include "app/auth_glyphs.h"
#include "l10n/l10n.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orv {

namespace {

QWidget *checkItem(const QString &key, const QString &label, bool done)
{
    auto *item = new QWidget;
    item->setObjectName(QStringLiteral("zarvi-item-") + key);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::kM);
    const Tone tone = done ? Tone::Success : Tone::Warning;
    row->addWidget(new GlyphView(done ? glyphPainter(Glyph::CheckCircle) : glyphPainter(AuthGlyph::CircleEmpty),
                                 toneStrong(tone), 20));
    row->addWidget(new PlainLabel(label, Tx::bodyStrong()), 1);
    auto *state = new PlainLabel(orv::tr(done ? "acc.zarvi.done" : "acc.zarvi.notDone"), Tx::body().withColor(toneText(tone)));
    state->setObjectName(QStringLiteral("zarvi-state-") + key);
    row->addWidget(state);
    return item;
}

} // namespace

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

    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("zarvi-checklist"));
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, Space::kS, 0, Space::kS);
    list->setSpacing(Space::kM);
    col->addWidget(m_list);
    if (session->user()) {
        auto *user = new PlainLabel(orv::tr("acc.zarvi.user", {{QStringLiteral("name"), session->user()->fullName}}),
                                    Tx::bodyMuted());
        user->setObjectName(QStringLiteral("zarvi-user"));
        col->addWidget(user);
    }
    col->addWidget(m_errorLine);
    m_recheck->setOnPressed([this] { spawn(recheck(), "security recheck"); });
    col->addWidget(m_recheck);
    m_logout->setOnPressed([session] { session->logout(); });
    col->addWidget(m_logout);
    col->addWidget(makeVersionFooter());
    render();
}

void ZarviSetupScreen::render()
{
    // The checklist follows the capabilities of the last recheck.
    SessionController *session = services().session;
    QLayout *list = m_list->layout();
    while (QLayoutItem *item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Capabilities &caps = session->caps();
    if (caps.security.zarvi())
        list->addWidget(checkItem(QStringLiteral("pin"), orv::tr("acc.zarvi.pin"), caps.pinSet));
    if (caps.security.faceRequired || session->zarviFaceMissing())
        list->addWidget(checkItem(QStringLiteral("face"), orv::tr("acc.zarvi.face"), !session->zarviFaceMissing()));
    m_list->setVisible(list->count() > 0);
    const bool show = m_stillMissing || m_error.has_value();
    m_errorLine->setVisible(show);
    m_errorLine->setText(m_error.value_or(orv::tr("acc.zarvi.still")));
    m_recheck->setBusy(m_checking);
    m_logout->setEnabled(!m_checking);
}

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
        failure = e.userMessage();
    }
    if (!self)
        co_return;
    m_stillMissing = missing;
    m_error = failure;
    m_checking = false;
    render();
}

} // namespace orv
