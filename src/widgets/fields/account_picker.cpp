/*
 * Shows accounts as clickable cards with one of them marked as chosen. AccountPicker builds the
 * cards and the lines for a till's waiting difference in rebuild(), and hands its onPick callback
 * on to the cards. A click or key press on a card goes straight to that callback; the picker's own
 * selection changes when the owner calls setSelected(), which passes the new state to the existing
 * cards. A card then fades m_amount between 0 and 1, and paintEvent mixes its colours from that
 * number. setAccounts() replaces the cards, so a card pointer should not be kept across it.
 */
#include "widgets/fields/account_picker.h"

#include "l10n/tr.h"
#include "money/format.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/flow_layout.h"
#include "widgets/plain_label.h"
#include "widgets/text_runs.h"
#include "widgets/tone.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orv {

namespace {

constexpr int kHeight = 58;
constexpr int kPickerIcon = 22;

// Mixes the channels linearly: t = 0 gives a, t = 1 gives b, and red going from 0.2 to 1.0 at t =
// 0.5 gives 0.6. t is not clamped here, so callers keep it within 0 to 1.
QColor blend(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// The name and balance are left out of the comparison, so a selection still matches after the
// account's figures are reloaded. With nothing selected no account matches.
bool sameAccount(const std::optional<AccountRef> &selected, const Account &a)
{
    return selected && selected->type == a.ref.type && selected->id == a.ref.id;
}

} // namespace

// m_amount starts at the end state, so a card built as selected is drawn that way at once, without
// a fade. This matters because rebuild() makes new cards whenever the accounts change.
AccountCard::AccountCard(Account account, bool selected, bool error, std::function<void(const Account &)> onPick,
                         QWidget *parent)
    : QWidget(parent)
    , m_account(std::move(account))
    , m_selected(selected)
    , m_error(error)
    , m_amount(selected ? 1 : 0)
    , m_onPick(std::move(onPick))
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("account-") + m_account.ref.key());
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_account.ref.name);
    m_fade->setDuration(120);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_amount = v.toReal();
        update();
    });
}

bool AccountCard::shiftClosed(const Account &account)
{
    return account.shiftClosed();
}

// The order decides when several cases apply: a closed shift is named even if the balance is
// hidden too.
QString AccountCard::balanceLine(const Account &account)
{
    if (shiftClosed(account))
        return orv::tr("cash.shiftClosed");
    if (account.balanceHidden)
        return QStringLiteral("\u2014");
    // An account in another currency names its own currency, never soʻm.
    const QString currency = account.isUzs() ? Fmt::currency() : account.currency.trimmed();
    return Fmt::amount(account.balance) + u' ' + currency;
}

void AccountCard::setSelected(bool selected)
{
    // The picker calls this on its whole row of cards, so a card whose state stays the same must
    // leave a running fade alone.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_fade->stop();
    // The fade starts from the amount now drawn, not from 0 or 1. A card deselected when it has
    // reached 0.4 goes from 0.4 back to 0 without a jump.
    m_fade->setStartValue(m_amount);
    m_fade->setEndValue(selected ? 1.0 : 0.0);
    m_fade->start();
}

void AccountCard::setError(bool error)
{
    m_error = error;
    update();
}

// Answers for the settled state: neither a fade under way nor the keyboard focus, which paintEvent
// does take into account, changes the result. Being selected wins over the error colour.
QColor AccountCard::borderColor() const
{
    const QColor off = m_error ? Pal::danger() : Pal::line();
    return m_selected ? Pal::accent() : off;
}

qreal AccountCard::borderWidth() const
{
    return m_selected ? 1.5 : 1.0;
}

QSize AccountCard::sizeHint() const
{
    return {kWidth, kHeight};
}

void AccountCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the card and released outside picks nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onPick) {
        // The callback and the account are copied to the stack because the owner's handler may
        // replace or destroy the cards while it runs. Nothing of the card is touched after the
        // call.
        const auto pick = m_onPick;
        const Account account = m_account;
        pick(account);
    }
}

void AccountCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_onPick) {
        const auto pick = m_onPick;
        const Account account = m_account;
        pick(account);
        return;
    }
    // Other keys go to the base class, which leaves them for the parent widgets to handle.
    QWidget::keyPressEvent(event);
}

void AccountCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_amount;
    const QColor off = m_error ? Pal::danger() : Pal::line();
    const qreal bw = 1.0 + 0.5 * t;
    // Focus overrides both the fade and the error with a 2 px accent border. Without focus the
    // width grows from 1.0 to 1.5 with t, ending at what borderWidth() reports.
    p.setPen(QPen(hasFocus() ? Pal::accent() : blend(off, Pal::accent(), t), hasFocus() ? 2.0 : bw));
    p.setBrush(blend(Pal::white(), Pal::accentSoft(), t));
    const qreal inset = 1.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), Radius::kControl + 2,
                      Radius::kControl + 2);

    const QRectF icon(12, (height() - kPickerIcon) / 2.0, kPickerIcon, kPickerIcon);
    paintGlyph(p, m_account.isCash() ? Glyph::PointOfSale : Glyph::Bank, icon,
               blend(Pal::muted(), Pal::accent(), t));
    // With the card 200 wide the icon ends at 34, the text starts at 44 and has 200 - 44 - 12 =
    // 144 left; longer text is elided.
    const qreal x = icon.right() + 10;
    const qreal w = std::max(0.0, width() - x - 12);
    const TextStyle name = Tx::captionStrong().withSize(13);
    const TextStyle balance = Tx::tnum(Tx::caption().withSize(12));
    const QColor balanceColor = shiftClosed(m_account) ? toneText(Tone::Warning) : Pal::muted();
    paintRuns(p, QRectF(x, height() / 2.0 - 19, w, 19), {{m_account.ref.name, name.font(), Pal::ink()}},
              Qt::AlignLeft | Qt::AlignVCenter, Overflow::Elide);
    paintRuns(p, QRectF(x, height() / 2.0 + 1, w, 17), {{balanceLine(m_account), balance.font(), balanceColor}},
              Qt::AlignLeft | Qt::AlignVCenter, Overflow::Elide);
}

AccountPicker::AccountPicker(std::vector<Account> accounts, std::optional<AccountRef> selected,
                             std::function<void(const Account &)> onPick, bool error, QWidget *parent)
    : QWidget(parent)
    , m_accounts(std::move(accounts))
    , m_selected(std::move(selected))
    , m_onPick(std::move(onPick))
    , m_error(error)
    , m_cardsBox(new QWidget)
    , m_flow(new FlowLayout(m_cardsBox, 10, 10))
{
    setObjectName(QStringLiteral("account-picker"));
    m_flow->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_cardsBox);
    // Must come after the column is set, since rebuild() adds the pending lines through layout().
    rebuild();
}

void AccountPicker::rebuild()
{
    for (AccountCard *c : m_cards) {
        m_flow->removeWidget(c);
        c->hide();
        // Deletion is deferred because rebuild() can be reached from a card's own mouse or key
        // handler, through onPick and setAccounts(). Hiding first takes the old card off the
        // screen at once.
        c->deleteLater();
    }
    m_cards.clear();
    for (QWidget *line : m_pending) {
        layout()->removeWidget(line);
        line->hide();
        line->deleteLater();
    }
    m_pending.clear();
    for (const Account &a : m_accounts) {
        // New cards take the stored selection and error, so both survive a change of accounts.
        auto *card = new AccountCard(a, sameAccount(m_selected, a), m_error, m_onPick, m_cardsBox);
        m_flow->addWidget(card);
        m_cards.push_back(card);
    }
    // A till's waiting difference stands beside the balance its card shows, named as on every screen
    // that shows the till's figure; a card without the figure (hidden, shift closed) has no such line.
    for (const Account &a : m_accounts) {
        if (!a.isCash() || a.balanceHidden || AccountCard::shiftClosed(a))
            continue;
        const QString text = tillPendingText(a.ref.name, a.pendingDiff);
        if (text.isEmpty())
            continue;
        auto *line = new PlainLabel(text, Tx::caption().withColor(Pal::amber()));
        line->setWordWrap(true);
        line->setObjectName(QStringLiteral("account-pending-") + a.ref.key());
        layout()->addWidget(line);
        m_pending.push_back(line);
    }
}

void AccountPicker::setAccounts(std::vector<Account> accounts)
{
    m_accounts = std::move(accounts);
    rebuild();
}

void AccountPicker::setSelected(const std::optional<AccountRef> &selected)
{
    // A selection without a matching card is kept, and takes effect if a later setAccounts()
    // brings that account.
    m_selected = selected;
    for (AccountCard *c : m_cards)
        c->setSelected(sameAccount(m_selected, c->account()));
}

void AccountPicker::setError(bool error)
{
    m_error = error;
    for (AccountCard *c : m_cards)
        c->setError(error);
}

AccountCard *AccountPicker::card(const AccountRef &ref) const
{
    for (AccountCard *c : m_cards) {
        if (c->account().ref.type == ref.type && c->account().ref.id == ref.id)
            return c;
    }
    return nullptr;
}

QString AccountPicker::pendingLine(const AccountRef &ref) const
{
    // The lines are found by the object name that rebuild() gave them. The cast holds because
    // rebuild() puts nothing but PlainLabel objects into m_pending.
    for (QWidget *line : m_pending)
        if (line->objectName() == QStringLiteral("account-pending-") + ref.key())
            return static_cast<PlainLabel *>(line)->text();
    return QString();
}

int AccountPicker::heightForWidth(int width) const
{
    return layout()->heightForWidth(width);
}

} // namespace orv
