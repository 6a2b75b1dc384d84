/*
 * Builds the sign-in form with its wide-window side panel and runs one sign-in attempt at a time.
 * The constructor lays out the column, leads both the button and the Return key in the password
 * field to submit(), and chooses which field gets the focus. submit() checks the fields, waits for
 * the session's login and shows the outcome through setError() and setBusy(), which keep the
 * stored state and the widgets in step. Texts are translated while the widgets are built, so
 * another language needs a new screen.
 */
#include "app/login_screen.h"

#include "api/api_error.h"
#include "app/auth_fields.h"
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
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/orv_logo.h"
#include "widgets/plain_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orv {

namespace {

// A small card of four feature tiles inside the hero panel.
QWidget *heroPreview()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("login-hero-preview"));
    // The id selector keeps the border and background on the card itself; a rule without it would
    // also reach the tiles and labels inside.
    card->setStyleSheet(QStringLiteral("#login-hero-preview { background: white; border: 1px solid %1; border-radius: 14px; }")
                            .arg(Pal::line().name()));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(Space::kXl, Space::kXl, Space::kXl, Space::kXl);
    grid->setSpacing(Space::kL);
    struct Tile
    {
        GlyphPainter icon;
        Tone tone;
        const char *key;
    };
    const Tile tiles[] = {
        {glyphPainter(Glyph::PointOfSale), Tone::Info, "nav.cash"},
        {glyphPainter(Glyph::Bank), Tone::Violet, "acc.bank"},
        {glyphPainter(AuthGlyph::Groups), Tone::Warning, "c.auth.hero.debts"},
        {glyphPainter(AuthGlyph::Badge), Tone::Success, "c.auth.hero.salary"},
    };
    int i = 0;
    for (const Tile &t : tiles) {
        auto *tile = new QWidget;
        auto *row = lay::row(tile, Space::kM);
        row->addWidget(new GlyphBadge(t.icon, t.tone, 32));
        auto *label = new PlainLabel(orv::tr(t.key), Tx::bodyStrong());
        label->setWordWrap(false);
        row->addWidget(label, 1);
        // Two tiles a row, filled left to right: i = 2 gives row 1, column 0, and i = 3 gives row
        // 1, column 1.
        grid->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    return card;
}

// The left panel of the wide layout: the brand, what the product does, and a preview.
QWidget *loginHero()
{
    // The widgets below start without a parent and come under hero once their layouts join its
    // layout tree, so deleting hero deletes them too.
    auto *hero = new QWidget;
    hero->setObjectName(QStringLiteral("login-hero"));
    auto *outer = new QVBoxLayout(hero);
    outer->setContentsMargins(56, 48, 32, 32);
    outer->setSpacing(Space::kXxl);

    auto *brand = new QHBoxLayout;
    brand->setSpacing(Space::kL);
    brand->addWidget(new OrvLogo(44));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(new PlainLabel(orv::tr("app.name"), Tx::panelTitle()));
    names->addWidget(new PlainLabel(orv::tr("app.brand"), Tx::caption().withColor(Pal::muted())));
    brand->addLayout(names);
    brand->addStretch(1);
    outer->addLayout(brand);
    outer->addStretch(1);

    auto *title = new PlainLabel(orv::tr("login.hero.title"), Tx::pageTitle().withSize(30));
    title->setObjectName(QStringLiteral("login-hero-title"));
    outer->addWidget(title);
    outer->addWidget(new PlainLabel(orv::tr("login.hero.text"), Tx::body().withColor(Pal::muted())));

    struct Point
    {
        GlyphPainter icon;
        const char *key;
    };
    const Point points[] = {{glyphPainter(Glyph::Wallet), "login.hero.p1"},
                            {glyphPainter(Glyph::Calendar), "login.hero.p2"},
                            {glyphPainter(AuthGlyph::Badge), "login.hero.p3"}};
    for (const Point &pt : points) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Space::kL);
        row->addWidget(new GlyphBadge(pt.icon, Tone::Info, 36));
        row->addWidget(new PlainLabel(orv::tr(pt.key), Tx::body()), 1);
        outer->addLayout(row);
    }
    outer->addSpacing(Space::kM);
    outer->addWidget(heroPreview());
    // With the stretch of 1 above the title, spare height is split one to two: 300 spare pixels
    // put 100 above the text and 200 below, which also holds the footer at the bottom.
    outer->addStretch(2);
    auto *foot = new PlainLabel(orv::tr("app.name") + QStringLiteral(" · v1.4.32 · build 45"),
                                Tx::tnum(Tx::caption()).withColor(Pal::faint()));
    foot->setObjectName(QStringLiteral("login-hero-foot"));
    outer->addWidget(foot);
    return hero;
}

} // namespace

LoginScreen::LoginScreen(Services &services, QWidget *parent)
    : StageScreen(services, 440, parent)
    , m_login(makeAuthField(QStringLiteral("login-login"), Glyph::Person))
    , m_password(makePasswordField(QStringLiteral("login-password")))
    , m_errorLine(new ErrorLine)
    , m_submit(Btn::primary(orv::tr("login.submit"), {.key = QStringLiteral("login-submit")}))
{
    setObjectName(QStringLiteral("login-screen"));
    SessionController &session = *services.session;
    QVBoxLayout *col = column();

    auto *logo = new OrvLogo(48);
    logo->setObjectName(QStringLiteral("login-logo"));
    col->addWidget(logo, 0, Qt::AlignHCenter);
    logo->setVisible(false);

    auto *title = new PlainLabel(orv::tr("login.title"), Tx::pageTitle());
    title->setObjectName(QStringLiteral("login-title"));
    col->addWidget(title);
    col->addWidget(new PlainLabel(orv::tr("login.subtitle"), Tx::bodyMuted()));

    // Read once, while the screen is built; without a notice the column gets no banner and no gap
    // for one.
    if (const std::optional<QString> notice = session.notice()) {
        auto *banner = new InfoBanner(*notice, Tone::Warning, Glyph::InfoCircle);
        banner->setObjectName(QStringLiteral("login-notice"));
        col->addWidget(banner);
    }

    col->addSpacing(Space::kXs);
    col->addWidget(new FieldBox(orv::tr("login.login"), m_login));
    col->addWidget(new FieldBox(orv::tr("login.password"), m_password));
    col->addWidget(m_errorLine);
    // A hidden widget takes no room in the layout, so the fields and the button stay close
    // together until there is an error.
    m_errorLine->hide();
    col->addSpacing(Space::kXs);
    m_submit->setOnPressed([this] { spawn(submit(), "sign-in"); });
    col->addWidget(m_submit);

    if (services.demo) {
        auto *hint = new PlainLabel(orv::tr("login.demo.hint"), Tx::caption().withColor(Pal::muted()));
        hint->setObjectName(QStringLiteral("login-demo-hint"));
        hint->setAlignment(Qt::AlignHCenter);
        col->addWidget(hint);
    }
    col->addSpacing(Space::kS);
    col->addWidget(makeVersionFooter());

    // Return in the login field only moves on to the password; it does not submit.
    connect(m_login, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { spawn(submit(), "sign-in"); });

    setSidePanel(loginHero());
    // The logo stands above the title only when the hero (which carries it) is hidden.
    m_logo = logo;
    logo->setVisible(!isWide());

    // The session's own username wins, the user record's is the fallback, and with neither there
    // is nothing to fill in.
    const std::optional<QString> known = session.username() ? session.username()
                                         : session.user()   ? std::optional<QString>(session.user()->username)
                                                            : std::nullopt;
    // The login is filled in only after a PIN reset request, when just the password is left to
    // type; otherwise both fields start empty.
    if (session.pinResetRequested() && known && !known->isEmpty()) {
        m_login->setText(*known);
        focusAfterFrame(m_password);
    } else {
        focusAfterFrame(m_login);
    }
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::wideChanged(bool wide)
{
    // m_logo stays null until the constructor has set the side panel; a call before that does
    // nothing, and the constructor then applies the current width itself.
    if (m_logo)
        m_logo->setVisible(!wide);
}

// Passing nullopt clears the stored error and hides the line.
void LoginScreen::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}

void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setBusy(busy);
}

QCoro::Task<> LoginScreen::submit()
{
    // Nothing suspends between this check and setBusy(true), so of two quick triggers, such as
    // Return and a click, the second ends here.
    if (m_busy)
        co_return;
    // Copied before the wait, so later edits to the fields do not change the attempt in progress.
    const QString login = m_login->text();
    const QString password = m_password->text();
    // Trimming serves only this check: a login of spaces is refused, but one with spaces around it
    // is passed on as typed. The password is not trimmed at all.
    if (login.trimmed().isEmpty()) {
        setError(orv::tr("c.auth.loginRequired"));
        co_return;
    }
    if (password.isEmpty()) {
        m_password->setFocus();
        setError(orv::tr("c.auth.passwordRequired"));
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    // A successful login changes the stage, which replaces this screen, so the coroutine can
    // resume after the widget is deleted. The pointer lives in the coroutine and turns null then.
    QPointer<LoginScreen> self(this);
    SessionController &session = *services().session;
    // Kept in a local because the handlers may run when the screen is gone; members are touched
    // only after the check of self.
    std::optional<QString> failure;
    try {
        co_await session.login(login, password);
    } catch (const ApiError &e) {
        failure = errorDisplayText(e);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (failure)
        setError(failure);
    // Reached after success as well, since a replaced screen can still exist at this point; after
    // a failure it lets the user try again.
    setBusy(false);
}

} // namespace orv
